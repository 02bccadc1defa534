/*
 * Tests PageListFile, which stores a page list as a big-endian 32-bit count followed by
 * length-prefixed UTF-16 strings, and reports a read as Read, Missing or Foreign; the free
 * functions mergedHistory and mergedBookmarks are tested too. Each test builds a PageListFile on
 * its own name inside dir_, writes or plants bytes there, then checks the bytes on disk and what
 * read hands back.
 */
#include "HelpTestFiles.h"
#include "PageListFile.h"

#include <QTemporaryDir>
#include <QTest>

class PageListFileTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheStreamedStringListFormat();
    void readsBackWhatItWrote_data();
    void readsBackWhatItWrote();
    void missingFileIsAnEmptyList();
    void foreignFileIsAnEmptyList_data();
    void foreignFileIsAnEmptyList();
    void readsNullStringsAsEmptyNames();
    void unwritablePathFails();
    void mergedHistory_data();
    void mergedHistory();
    void mergedBookmarks_data();
    void mergedBookmarks();

private:
    // Shared by every test; rows of one data-driven test reuse one file name, which each write
    // truncates, and QTemporaryDir deletes the directory with the test object.
    QTemporaryDir dir_;
};

namespace {

// A file that cannot be opened yields an empty array rather than failing, so a missing file
// compares as empty contents.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check here returns only from this helper; the calling test keeps running but is already
// marked failed.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

void PageListFileTest::writesTheStreamedStringListFormat()
{
    const QString path = dir_.filePath(QStringLiteral("format"));
    QVERIFY(PageListFile(path).write({QStringLiteral("ab"), QString::fromUtf8("\xc3\xa9#"), QString()}));
    // Count 3, then "ab" as 4 bytes of UTF-16, then U+00E9 and '#', then 0xFFFFFFFF, the length
    // written for a null QString with no data after it; the explicit size of 24 keeps the embedded
    // zero bytes from ending the literal.
    const QByteArray expected("\0\0\0\x03"
                              "\0\0\0\x04\0a\0b"
                              "\0\0\0\x04\0\xe9\0#"
                              "\xff\xff\xff\xff",
                              4 + 8 + 8 + 4);
    QCOMPARE(contents(path), expected);
}

void PageListFileTest::readsBackWhatItWrote_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("empty") << QStringList();
    QTest::newRow("one page") << QStringList{QStringLiteral("/home/u/docs/en/index.html")};
    QTest::newRow("anchors and names") << QStringList{QStringLiteral("/a/model.html#ss1"), QStringLiteral("Waves & walls"),
                                                     QStringLiteral("file:///a/b%20c.html")};
    QTest::newRow("beyond Latin-1") << QStringList{QString::fromUtf8("/\xe6\xb3\xa2/\xf0\x9f\x8c\x8a.html")};
    QStringList many;
    // 300 entries make the count 0x0000012C, so the count needs more than its lowest byte to be
    // read right.
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("/docs/en/page%1.html").arg(i);
    QTest::newRow("three hundred") << many;
}

void PageListFileTest::readsBackWhatItWrote()
{
    QFETCH(QStringList, pages);
    const PageListFile file(dir_.filePath(QStringLiteral("roundtrip")));
    QVERIFY(file.write(pages));
    QCOMPARE(contents(file.path()), streamedList(pages));
    // Seeded with an entry so that a read which appended instead of replacing would fail the
    // comparison.
    QStringList read{QStringLiteral("stale")};
    QCOMPARE(file.read(read), PageListFile::State::Read);
    QCOMPARE(read, pages);
}

void PageListFileTest::missingFileIsAnEmptyList()
{
    QStringList read{QStringLiteral("stale")};
    QCOMPARE(PageListFile(dir_.filePath(QStringLiteral("none"))).read(read), PageListFile::State::Missing);
    QVERIFY(read.isEmpty());
}

void PageListFileTest::foreignFileIsAnEmptyList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& [name, bytes] : foreignListFiles())
        QTest::newRow(name) << bytes;
}

void PageListFileTest::foreignFileIsAnEmptyList()
{
    QFETCH(QByteArray, bytes);
    const PageListFile file(dir_.filePath(QStringLiteral("foreign")));
    writeBytes(file.path(), bytes);
    QStringList read{QStringLiteral("stale")};
    QCOMPARE(file.read(read), PageListFile::State::Foreign);
    QVERIFY(read.isEmpty());
    // Reading a foreign file must leave its bytes untouched.
    QCOMPARE(contents(file.path()), bytes);
}

void PageListFileTest::readsNullStringsAsEmptyNames()
{
    const PageListFile file(dir_.filePath(QStringLiteral("nulls")));
    // A count of 2 whose first string has the null-string length, so the list reads as a null
    // string then "p".
    writeBytes(file.path(), bigEndian32(2) + bigEndian32(0xFFFFFFFFu) + streamedString(QStringLiteral("p")));
    QStringList read;
    QCOMPARE(file.read(read), PageListFile::State::Read);
    QCOMPARE(read, (QStringList{QString(), QStringLiteral("p")}));
}

void PageListFileTest::unwritablePathFails()
{
    // A directory stands where the file would go.
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("taken")));
    const PageListFile file(dir_.filePath(QStringLiteral("taken")));
    QVERIFY(!file.write({QStringLiteral("p")}));
    QStringList read;
    // A directory where the file would be reads as Foreign, not Missing, and the failed write
    // leaves it a directory.
    QCOMPARE(file.read(read), PageListFile::State::Foreign);
    QVERIFY(QFileInfo(file.path()).isDir());
}

void PageListFileTest::mergedHistory_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("visited");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("merged");
    QTest::newRow("nothing") << QStringList() << QStringList() << 20 << QStringList();
    QTest::newRow("appended, newest last") << QStringList{"a", "b"} << QStringList{"c", "d"} << 20
                                           << QStringList{"a", "b", "c", "d"};
    QTest::newRow("seen again moves to the end") << QStringList{"a", "b", "c"} << QStringList{"a"} << 20
                                                 << QStringList{"b", "c", "a"};
    // Stored a, b, c plus visited d, e gives a, b, c, d, e; a limit of 3 keeps the newest three,
    // c, d, e.
    QTest::newRow("oldest fall off") << QStringList{"a", "b", "c"} << QStringList{"d", "e"} << 3
                                     << QStringList{"c", "d", "e"};
    // The limit applies to the stored list even when nothing was visited.
    QTest::newRow("a long file is cut on its own") << QStringList{"a", "b", "c", "d"} << QStringList() << 2
                                                   << QStringList{"c", "d"};
}

void PageListFileTest::mergedHistory()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, visited);
    QFETCH(int, limit);
    QFETCH(QStringList, merged);
    // The global qualifier is needed because this slot has the same name and would otherwise hide
    // the free function.
    QCOMPARE(::mergedHistory(stored, visited, limit), merged);
}

void PageListFileTest::mergedBookmarks_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("merged");
    QTest::newRow("nothing") << QStringList() << QStringList() << QStringList();
    QTest::newRow("another window's kept") << QStringList{"x"} << QStringList{"a", "b"} << QStringList{"x", "a", "b"};
    // Duplicates within added and against stored are dropped, keeping the first place each page
    // appeared.
    QTest::newRow("each page once") << QStringList{"a"} << QStringList{"a", "b", "b"} << QStringList{"a", "b"};
}

void PageListFileTest::mergedBookmarks()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, added);
    QFETCH(QStringList, merged);
    // Qualified for the same reason as in mergedHistory: the slot name hides the free function.
    QCOMPARE(::mergedBookmarks(stored, added), merged);
}

QTEST_MAIN(PageListFileTest)
#include "PageListFileTest.moc"
