#pragma once

#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <array>

struct DocumentSettings;
class Excitation;
class OutputPoint;
class QIODevice;
class SimulationModel;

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

    // ---- Content operations; false stops the parse ----
    bool startDocument();
    bool startElement(QStringView namespaceUri, QStringView localName,
                      QStringView qualifiedName, const QXmlStreamAttributes& attributes);
    bool endElement(QStringView namespaceUri, QStringView localName, QStringView qualifiedName);
    bool characters(const QString& text);

    const QString& errorString() const { return error_; }
    qint64 errorLine() const { return errorLine_; }
    qint64 errorColumn() const { return errorColumn_; }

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

private:
    /// Path of the open elements below the root, element names joined by "/";
    /// unknown names appear as "?" and so match nothing.
    QString pathBelowRoot() const;

    int depth_ = 0;
    std::array<quint8, kMaxDepth> path_{};      // tag identifier of each open element
    std::array<bool, kMaxDepth> textSeen_{};    // non-blank text met directly inside it
    QString error_;
    qint64 errorLine_ = 0;
    qint64 errorColumn_ = 0;
};
