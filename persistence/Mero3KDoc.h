#pragma once

#include "DocumentReader.h"
#include "DocumentSettings.h"

#include <QObject>
#include <QString>

#include <memory>

class SimulationModel;

/// The document: the model the user edits, every view and recording
/// setting, and the file they are kept in.
class Mero3KDoc : public QObject {
    Q_OBJECT

public:
    /// Why the last load or save failed; line and column are 0 when the
    /// failure has no place in the file (it could not be opened, say).
    struct FileError {
        QString fileName;
        QString reason;
        qint64 line = 0;
        qint64 column = 0;
        /// One line for a message box: file, place and reason.
        QString text() const;
    };

    /// Settings at their defaults, no model yet.
    Mero3KDoc();
    ~Mero3KDoc() override;

    /// A new document: default settings (the output markers stay as they
    /// are), a fresh default model; emits modelReplaced().
    void reset();
    /// Reads a document file, or an older text model when the name ends in
    /// ".mbr" in any case. True when the new model is in place; on false
    /// nothing about the document has changed and lastError() tells why.
    /// Only regular files of at most kMaxFileBytes are read. A file that
    /// holds no model is refused: empty, not text, an older text model
    /// without any block, or a document under an older model's name.
    bool load(const QString& name);
    /// Writes the document to fileName. The old file is replaced only when
    /// the new one has been written completely. A name ending in ".mbr" is
    /// refused: the file would be read back as the older text format.
    bool save();
    /// save() under `name`, which becomes fileName when the save succeeds.
    bool saveAs(const QString& name);

    /// Sets one value by its path below the root, as DocumentReader::setValue
    /// does; marks the document modified. Empty on success, otherwise why not.
    QString setValue(const QString& path, const QString& text);
    /// The same for "PATH=VALUE", the form of a command line.
    QString setValue(const QString& assignment);

    /// The bytes save() would write now; what a change of the document is measured by.
    QByteArray contents() const;

    /// Whether the document holds changes that are not saved: set by the
    /// commands that change stored values, cleared by reset, load and save.
    bool isModified() const { return modified_; }
    void setModified(bool modified);

    const FileError& lastError() const { return lastError_; }

    /// What the last successful load passed over (unknown elements, values
    /// not of their element's form, the text encoding it fell back to), in
    /// file order; empty after reset and after a load without any.
    const QList<DocumentWarning>& warnings() const { return warnings_; }
    /// One line for `warning`: file, place, element and reason.
    QString warningText(const DocumentWarning& warning) const;

    static constexpr qint64 kMaxFileBytes = qint64(64) << 20;

    QString fileName;
    DocumentSettings settings;
    std::unique_ptr<SimulationModel> model;
    bool confirmQuit = true;

signals:
    /// A new model replaced the old one (reset, load): every reference into
    /// the old one is stale and a run of it is over.
    void modelReplaced();
    /// The modified state changed.
    void modificationChanged(bool modified);

private:
    bool fail(const QString& name, const QString& reason, qint64 line = 0, qint64 column = 0);

    FileError lastError_;
    QList<DocumentWarning> warnings_;
    bool modified_ = false;
};
