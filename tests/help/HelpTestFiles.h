#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

// Small pages and list files the help tests write into their working directory.

/// Writes an HTML page `name` into `dir` (a <title> only when `title` is
/// given) and returns its absolute path.
inline QString writePage(const QDir& dir, const QString& name, const QString& body, const QString& title = {})
{
    const QString path = dir.absoluteFilePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QString head = title.isEmpty() ? QString() : QStringLiteral("<head><title>%1</title></head>").arg(title);
    file.write(QStringLiteral("<html>%1<body>%2</body></html>").arg(head, body).toUtf8());
    return path;
}

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

/// One string as the data stream writes it: byte length, UTF-16 big-endian.
inline QByteArray streamedString(const QString& text)
{
    QByteArray bytes = bigEndian32(quint32(text.size() * 2));
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

/// A string list as the data stream writes it.
inline QByteArray streamedList(const QStringList& list)
{
    QByteArray bytes = bigEndian32(quint32(list.size()));
    for (const QString& text : list)
        bytes += streamedString(text);
    return bytes;
}

/// Files named ".history" or ".bookmarks" that are no page list of ours:
/// damaged lists, and other programs' files of that name.
inline QList<QPair<const char*, QByteArray>> foreignListFiles()
{
    const QByteArray page = streamedString(QStringLiteral("/docs/en/index.html"));
    return {
        {"empty file", QByteArray()},
        {"shorter than a count", QByteArray("\0\0\0", 3)},
        {"shell history", QByteArray("ls -l\ncd /tmp\nmake install\n")},
        {"binary garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x01\x02", 20)},
        {"count larger than the file", bigEndian32(1000) + page},
        {"count of all ones", bigEndian32(0xFFFFFFFFu)},
        {"truncated string", bigEndian32(1) + bigEndian32(40) + QByteArray("\0a\0b\0c", 6)},
        {"odd byte length", bigEndian32(1) + bigEndian32(3) + QByteArray("\0ab", 3)},
        {"length beyond the end", bigEndian32(2) + page + bigEndian32(0xFFFFFFF0u)},
        {"trailing bytes", bigEndian32(1) + page + QByteArray("x")},
        {"control characters", bigEndian32(1) + bigEndian32(4) + QByteArray("\0\x01\0\x02", 4)},
        {"unpaired surrogate", bigEndian32(1) + bigEndian32(2) + QByteArray("\xd8\x00", 2)},
    };
}
