#pragma once

#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <QList>

#include <array>

struct DocumentSettings;
class Excitation;
class OutputPoint;
class QIODevice;
class QXmlStreamReader;
class SimulationModel;

/// Something in a document file the reader passed over: an element it does
/// not know, or a value that is not of its element's form. The setting stays
/// as it was; the warning says where and what.
struct DocumentWarning {
    qint64 line = 0;     // 0: the file as a whole
    qint64 column = 0;
    QString path;        // elements below the root, names joined by "/", as written
    QString reason;      // one sentence for the user
};

/// Reads a document file into settings and a model. The XML parser reports
/// the start of the document, each opening tag, each run of text and each
/// closing tag to the four content operations; the stack of open elements
/// decides where a piece of text goes. Values go straight into their
/// destinations, so the caller hands in copies when a failed read must not
/// leave traces.
class DocumentReader {
public:
    static constexpr int kMaxDepth = 7;

    DocumentReader(DocumentSettings& settings, SimulationModel& model);

    /// Runs the parser over `device`. False when the XML is not well formed or
    /// a content operation stopped the parse; errorString(), errorLine() and
    /// errorColumn() then tell why and where. On success the model's counts
    /// are held to its records.
    bool parse(QIODevice& device);
    /// The same over text already decoded (a file read as Latin-1).
    bool parse(const QString& text);

    // ---- Content operations; false stops the parse ----
    bool startDocument();
    bool startElement(QStringView namespaceUri, QStringView localName,
                      QStringView qualifiedName, const QXmlStreamAttributes& attributes);
    bool endElement(QStringView namespaceUri, QStringView localName, QStringView qualifiedName);
    bool characters(const QString& text);

    const QString& errorString() const { return error_; }
    qint64 errorLine() const { return errorLine_; }
    qint64 errorColumn() const { return errorColumn_; }
    /// What the last parse passed over, in file order.
    const QList<DocumentWarning>& warnings() const { return warnings_; }

    /// Sets the one value `path` names, from `text`, as if the file held it:
    /// the same paths (below the root, any case) and the same value forms as
    /// a read. An excitation or output block is addressed by the index of a
    /// record in use, "model/output/0/point/x". Empty when the value took,
    /// otherwise one sentence why not (unknown path, or a value its element
    /// does not take); the destination is then unchanged.
    QString setValue(const QString& path, const QString& text);

    /// The record that excitation-block and output-block values go to; none
    /// when the model has no records.
    Excitation* excitation();
    OutputPoint* output();

    DocumentSettings& settings;
    SimulationModel& model;
    int currentExcitation = 0;
    int currentOutput = 0;

    /// Sets the reason a content operation is about to return false.
    bool refuse(const QString& reason);
    /// Notes that `text`, the content of the innermost element, is not a
    /// value of that element's form and was left unused.
    void unusable(QStringView text);

private:
    /// Path of the open elements below the root, element names joined by "/";
    /// unknown names appear as "?" and so match nothing.
    QString pathBelowRoot() const;
    /// The same with the names as written, unknown ones included.
    QString writtenPath() const;
    bool parse(QXmlStreamReader& xml);

    int depth_ = 0;
    std::array<quint8, kMaxDepth> path_{};      // tag identifier of each open element
    std::array<bool, kMaxDepth> textSeen_{};    // non-blank text met directly inside it
    std::array<QString, kMaxDepth> names_;      // each open element's name as written
    int unknownDepth_ = 0;                      // open elements from the outermost unknown one on
    QList<DocumentWarning> warnings_;
    qint64 textLine_ = 0;                       // where the text being placed starts
    qint64 textColumn_ = 0;
    QString error_;
    qint64 errorLine_ = 0;
    qint64 errorColumn_ = 0;
};
