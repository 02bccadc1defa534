#include "Mero3KDoc.h"

#include "DocumentReader.h"
#include "DocumentWriter.h"
#include "LegacyReader.h"
#include "SimulationModel.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>

QString Mero3KDoc::FileError::text() const
{
    if (line > 0)
        return tr("%1, line %2, column %3: %4").arg(fileName).arg(line).arg(column).arg(reason);
    return tr("%1: %2").arg(fileName, reason);
}

QString Mero3KDoc::warningText(const DocumentWarning& warning) const
{
    QString place = fileName;
    if (warning.line > 0)
        place = tr("%1, line %2, column %3").arg(place).arg(warning.line).arg(warning.column);
    if (!warning.path.isEmpty())
        place = tr("%1, <%2>").arg(place, warning.path);
    return tr("%1: %2").arg(place, warning.reason);
}

namespace {

// Whether the XML declaration at the start names an encoding; the parser
// then decodes the file itself.
bool declaresEncoding(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(200);
    if (!head.trimmed().startsWith("<?xml"))
        return false;
    const qsizetype end = head.indexOf("?>");
    return head.left(end < 0 ? head.size() : end).contains("encoding");
}

// Model files of either format are text: a NUL or another control
// character (a sound or picture file given by mistake) means no model.
bool isText(const QByteArray& bytes)
{
    return std::none_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == 0x7F || (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v');
    });
}

// Whether the text of a file named as the older format is a document as
// save() writes it: read as the older format, it would yield a default model.
bool isXmlDocument(const QByteArray& bytes)
{
    const QByteArray head = bytes.trimmed().left(64);
    return head.startsWith("<?xml") || head.startsWith("<mero3k>") || head.startsWith("<mero3k ");
}

bool hasLegacyName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot + 1).toLower() == u"mbr";
}

} // namespace

Mero3KDoc::Mero3KDoc() : fileName(tr("NoName.m3k"))
{
    // Constructed green; every reset, the first one included, turns it blue.
    settings.net.color.value = 0x00FF00;
}

Mero3KDoc::~Mero3KDoc() = default;

void Mero3KDoc::reset()
{
    fileName = tr("NoName.m3k");
    DocumentSettings defaults;
    defaults.view.marker.output = settings.view.marker.output;
    settings = defaults;
    model = std::make_unique<SimulationModel>();
    confirmQuit = true;
    warnings_.clear();
    setModified(false);
    emit modelReplaced();
}

bool Mero3KDoc::load(const QString& name)
{
    // Everything is read into copies and taken over only when the whole file
    // was read, so a broken file leaves the document as it was.
    auto newModel = std::make_unique<SimulationModel>();
    DocumentSettings newSettings = settings;

    const bool legacy = hasLegacyName(name);
    QList<DocumentWarning> warnings;

    // A pipe or a device could block the reader or never end.
    const QFileInfo info(name);
    if (info.exists() && !info.isFile())
        return fail(name, tr("The file cannot be opened (it is not a regular file)."));
    if (info.size() > kMaxFileBytes)
        return fail(name, tr("The file is larger than %1 MiB, which no model file is.").arg(kMaxFileBytes >> 20));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return fail(name, tr("The file cannot be opened (%1).").arg(file.errorString()));
    // Model files take kilobytes; a huge file is refused before it fills the
    // memory, also one that grows while it is read.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return fail(name, tr("The file is larger than %1 MiB, which no model file is.").arg(kMaxFileBytes >> 20));
    if (file.error() != QFileDevice::NoError)
        return fail(name, tr("The file cannot be read (%1).").arg(file.errorString()));
    file.close();

    // A file without a model must not pass for the default model.
    if (bytes.trimmed().isEmpty())
        return fail(name, tr("The file is empty; it holds no model."));
    if (!isText(bytes))
        return fail(name, tr("The file is not text (it holds binary data, a sound file perhaps); it holds no model."));
    if (legacy && isXmlDocument(bytes))
        return fail(name, tr("The file is a Mero3K document, not a model of the older text format its name "
                             "ending \".mbr\" promises; rename it to end in \".m3k\" to open it."));

    if (legacy) {
        // Older files carry no encoding; take UTF-8 when it fits, else Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        LegacyReader reader(text);
        if (!reader.readDocument(newSettings, *newModel))
            return fail(name, reader.errorString(), reader.errorLine(), reader.errorColumn());
    } else {
        // Files carry no encoding declaration; those written on older
        // systems hold Latin-1 text, which is never valid UTF-8 once it has
        // a letter beyond ASCII.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString asUtf8 = utf8(bytes);
        const bool latin1 = utf8.hasError() && !declaresEncoding(bytes);
        DocumentReader reader(newSettings, *newModel);
        bool parsed = false;
        if (latin1) {
            parsed = reader.parse(QString::fromLatin1(bytes));
        } else {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            parsed = reader.parse(buffer);
        }
        if (!parsed)
            return fail(name, reader.errorString(), reader.errorLine(), reader.errorColumn());
        if (latin1)
            warnings.append({0, 0, QString(),
                             tr("The file is not UTF-8 text; it was read as Latin-1 (ISO 8859-1) and will be saved as UTF-8.")});
        warnings.append(reader.warnings());
    }

    settings = newSettings;
    model = std::move(newModel);
    fileName = name;
    lastError_ = {};
    warnings_ = warnings;
    setModified(false);
    emit modelReplaced();
    return true;
}

bool Mero3KDoc::save()
{
    // Under such a name the document would be read back as the older text
    // format, that is as a default model.
    if (hasLegacyName(fileName))
        return fail(fileName, tr("A document is not written under a name ending in \".mbr\", the older text "
                                 "format; save it under a name ending in \".m3k\"."));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(fileName, tr("The file cannot be written (%1).").arg(file.errorString()));

    const QByteArray bytes = contents();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return fail(fileName, tr("The file cannot be written (%1).").arg(file.errorString()));
    }
    if (!file.commit())
        return fail(fileName, tr("The file cannot be written (%1).").arg(file.errorString()));
    lastError_ = {};
    setModified(false);
    return true;
}

QString Mero3KDoc::setValue(const QString& path, const QString& text)
{
    if (!model)
        model = std::make_unique<SimulationModel>();
    DocumentReader reader(settings, *model);
    const QString why = reader.setValue(path, text);
    if (why.isEmpty())
        setModified(true);
    return why;
}

QString Mero3KDoc::setValue(const QString& assignment)
{
    const qsizetype equals = assignment.indexOf(u'=');
    if (equals <= 0)
        return tr("\"%1\" is not of the form PATH=VALUE").arg(assignment);
    return setValue(assignment.left(equals).trimmed(), assignment.mid(equals + 1));
}

QByteArray Mero3KDoc::contents() const
{
    std::unique_ptr<SimulationModel> defaultModel;
    if (!model)
        defaultModel = std::make_unique<SimulationModel>();
    QByteArray bytes;
    QTextStream out(&bytes);
    writeDocument(out, settings, model ? *model : *defaultModel);
    out.flush();
    return bytes;
}

void Mero3KDoc::setModified(bool modified)
{
    if (modified == modified_)
        return;
    modified_ = modified;
    emit modificationChanged(modified);
}

bool Mero3KDoc::saveAs(const QString& name)
{
    // A name that could not be written is not the document's file.
    const QString previous = fileName;
    fileName = name;
    if (save())
        return true;
    fileName = previous;
    return false;
}

bool Mero3KDoc::fail(const QString& name, const QString& reason, qint64 line, qint64 column)
{
    lastError_ = {name, reason, line, column};
    return false;
}
