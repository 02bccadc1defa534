#include "PageListFile.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

// The stream version is fixed so that the bytes on disk never depend on the
// Qt version that wrote them.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_5_15;

// Far more than any history or bookmark list; a larger file is not one of ours.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

// How the stream marks a null string.
constexpr quint32 nullString = 0xFFFFFFFFu;

// A page name is text: valid UTF-16 without control characters. Anything
// else means the file only happened to look like a string list.
bool isPageName(const QString& page)
{
    if (!QStringView(page).isValidUtf16())
        return false;
    for (const QChar c : page) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

} // namespace

PageListFile::State PageListFile::read(QStringList& pages) const
{
    pages.clear();
    QFile file(path_);
    if (!file.exists())
        return State::Missing;
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileBytes)
        return State::Foreign;

    QDataStream in(&file);
    in.setVersion(streamVersion);
    quint32 count = 0;
    in >> count;
    // Every string takes at least its four length bytes, so a larger count
    // cannot be genuine; it would only make us reserve memory for nothing.
    if (in.status() != QDataStream::Ok || count > quint64(file.size() - 4) / 4)
        return State::Foreign;

    QStringList list;
    list.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 bytes = 0;
        in >> bytes;
        if (in.status() != QDataStream::Ok)
            return State::Foreign;
        if (bytes == nullString) {
            list.append(QString());
            continue;
        }
        if (bytes % 2 != 0 || qint64(bytes) > file.size() - file.pos())
            return State::Foreign;
        QByteArray raw(qsizetype(bytes), Qt::Uninitialized);
        if (in.readRawData(raw.data(), int(bytes)) != int(bytes) || in.status() != QDataStream::Ok)
            return State::Foreign;
        QString page(qsizetype(bytes / 2), Qt::Uninitialized);
        for (qsizetype c = 0; c < page.size(); ++c)
            page[c] = QChar(qFromBigEndian<quint16>(raw.constData() + 2 * c));
        if (!isPageName(page))
            return State::Foreign;
        list.append(page);
    }
    if (!in.atEnd())
        return State::Foreign;
    pages = list;
    return State::Read;
}

bool PageListFile::write(const QStringList& pages) const
{
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(streamVersion);
    out << pages;
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QStringList mergedBookmarks(const QStringList& stored, const QStringList& added)
{
    QStringList merged = stored;
    for (const QString& page : added) {
        if (!merged.contains(page))
            merged.append(page);
    }
    return merged;
}

QStringList mergedHistory(const QStringList& stored, const QStringList& visited, int limit)
{
    QStringList merged = stored;
    for (const QString& page : visited) {
        merged.removeAll(page);
        merged.append(page);
    }
    if (merged.size() > limit)
        merged.remove(0, merged.size() - qMax(limit, 0));
    return merged;
}
