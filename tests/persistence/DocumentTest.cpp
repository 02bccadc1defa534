/*
 * Tests the document object end to end. They cover construction and reset defaults, and saving and
 * loading in XML or, for a .mbr extension, the older format. They also cover what each kind of
 * failure leaves behind. Most tests start from makeUnusual, so a silent fallback to defaults shows
 * up in comparisons of settings, of documentBytes output and of the file on disk. Failed loads and
 * saves must leave settings, the model object, the file name, the warnings and the modified state
 * untouched, and must report a reason that names the file. Signals counts modelReplaced emissions,
 * so a test can tell whether the model object was swapped.
 */
#include "Mero3KDoc.h"
#include "PersistenceTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

/// Counts the modelReplaced signals the document emits.
struct Signals {
    // Each emission of modelReplaced after this object is made adds one to replaced; emissions
    // before it are not counted, so tests create it just before the step they measure.
    explicit Signals(Mero3KDoc& doc)
    {
        QObject::connect(&doc, &Mero3KDoc::modelReplaced, [this] { ++replaced; });
    }
    int replaced = 0;
};

/// A document with settings and a model far from the defaults.
void makeUnusual(Mero3KDoc& doc)
{
    // reset comes first because a freshly constructed document has no model object to change, as
    // the construction test shows.
    doc.reset();
    // Every value set here differs from its default, so a reset or load that fell back to defaults
    // would fail the equality checks.
    doc.settings.net.resolution = 77;
    doc.settings.net.color.value = 0x123456;
    doc.settings.view.angle.z = 33;
    doc.settings.view.marker.output.active = false;
    doc.settings.movie.filename = QStringLiteral("frames");
    doc.settings.printer.landscape = true;
    doc.model->shape = 3;
    // An excitation count of 2 makes excitations[1] part of the saved model, so its frequency of
    // 123 is written and can be checked after a reload.
    doc.model->excitationCount = 2;
    doc.model->excitations[1].frequency = 123;
    // An output count of 1 brings outputs[0] and its file name into the saved data; after reset
    // the count is 0 again.
    doc.model->outputCount = 1;
    doc.model->outputs[0].fileName = "kept.wav";
}

// Gives the full path of name inside the temporary directory as the QString that load and saveAs
// take.
QString path(const TemporaryDirectory& dir, const char* name)
{
    return QString::fromStdString(dir.file(name));
}

} // namespace

TEST(Mero3KDoc, ConstructionGivesDefaultsWithAGreenMeshAndNoModel)
{
    Mero3KDoc doc;
    DocumentSettings expected;
    // Only the mesh colour value separates a fresh document's settings from a default-constructed
    // DocumentSettings.
    expected.net.color.value = 65280;
    EXPECT_EQ(doc.settings, expected);
    EXPECT_EQ(doc.fileName, "NoName.m3k");
    EXPECT_EQ(doc.model, nullptr);
    EXPECT_TRUE(doc.confirmQuit);
}

TEST(Mero3KDoc, ResetRestoresDefaultsButKeepsTheOutputMarkers)
{
    Mero3KDoc doc;
    Signals changes(doc);
    makeUnusual(doc);
    doc.settings.view.marker.output.color = 0xABCDEF;
    doc.settings.view.marker.excitation = {false, 1};
    doc.fileName = QStringLiteral("other.m3k");
    doc.confirmQuit = false;

    doc.reset();
    DocumentSettings expected;
    // reset keeps the output marker as it was, here inactive with colour 0xABCDEF, while the
    // excitation marker goes back to its default.
    expected.view.marker.output = {false, 0xABCDEF};
    EXPECT_EQ(doc.settings, expected);
    // After reset the mesh colour is 255, not the 65280 a fresh document has, so construction and
    // reset set this value differently.
    EXPECT_EQ(doc.settings.net.color.value, 255u);
    EXPECT_EQ(doc.fileName, "NoName.m3k");
    ASSERT_NE(doc.model, nullptr);
    EXPECT_EQ(doc.model->shape, 1);
    EXPECT_EQ(doc.model->outputCount, 0);
    EXPECT_TRUE(doc.confirmQuit);
    // There are two replacements: one from the reset inside makeUnusual and one from the reset
    // above, each giving a new model object.
    EXPECT_EQ(changes.replaced, 2);
}

TEST(Mero3KDoc, SaveThenLoadGivesTheSameDocument)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    makeUnusual(doc);
    // A third has no short decimal form; the file keeps six significant digits, so it comes back
    // as 0.333333.
    doc.settings.view.magnification = 1.0 / 3;
    // A null format string is written and read back as an empty one.
    doc.settings.movie.format = QString();
    ASSERT_TRUE(doc.saveAs(path(dir, "a.m3k")));
    EXPECT_EQ(doc.fileName, path(dir, "a.m3k"));

    Mero3KDoc other;
    other.reset();
    Signals changes(other);
    ASSERT_TRUE(other.load(path(dir, "a.m3k"))) << other.lastError().text().toStdString();
    EXPECT_EQ(changes.replaced, 1);
    EXPECT_EQ(other.fileName, path(dir, "a.m3k"));
    EXPECT_EQ(other.settings.view.magnification, 0.333333); // six significant digits
    EXPECT_EQ(other.settings.movie.format, "");
    EXPECT_EQ(other.model->excitations[1].frequency, 123.0);
    // The loaded document serialises to exactly the bytes in the file, so nothing was lost or
    // rounded a second time on the way back.
    EXPECT_EQ(documentBytes(other.settings, *other.model), fileBytes(path(dir, "a.m3k")));
}

TEST(Mero3KDoc, RoundTripOfTheDefaultDocumentIsByteExact)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    doc.reset();
    // Save, load and save again must give identical files, so the writer's output reads back to
    // itself.
    ASSERT_TRUE(doc.saveAs(path(dir, "first.m3k")));
    Mero3KDoc again;
    again.reset();
    ASSERT_TRUE(again.load(path(dir, "first.m3k")));
    ASSERT_TRUE(again.saveAs(path(dir, "second.m3k")));
    EXPECT_EQ(fileBytes(path(dir, "first.m3k")), fileBytes(path(dir, "second.m3k")));
}

TEST(Mero3KDoc, LoadingAFileWithoutSomeSectionsKeepsThoseSettings)
{
    TemporaryDirectory dir;
    writeBytes(dir.file("partial.m3k"), "<mero3k><net><resolution>64</resolution></net></mero3k>");
    Mero3KDoc doc;
    makeUnusual(doc);
    // The file names only the resolution, so every other setting must keep its makeUnusual value
    // while the model is still replaced.
    DocumentSettings expected = doc.settings;
    expected.net.resolution = 64;
    ASSERT_TRUE(doc.load(path(dir, "partial.m3k")));
    EXPECT_EQ(doc.settings, expected);
    EXPECT_EQ(doc.model->shape, 1); // the model starts afresh
    EXPECT_EQ(doc.model->outputCount, 0);
}

TEST(Mero3KDoc, AFailedLoadChangesNothingAndSaysWhere)
{
    TemporaryDirectory dir;
    writeBytes(dir.file("broken.m3k"),
               "<mero3k>\n<net>\n\t<resolution>64</resolution>\n</net>\n<model>\n\t<physics>\n\t\t<shape>2</shape>\n"
               "\t\tstray text\n\t</physics>\n</model>\n</mero3k>\n");
    writeBytes(dir.file("badindex.m3k"), "<mero3k><model><excitation><number>50</number></excitation></model></mero3k>");
    // The <net> element is never closed, so the XML is not well formed.
    writeBytes(dir.file("notxml.m3k"), "<mero3k><net></mero3k>");
    // Older-format text whose model block breaks on its second line.
    writeBytes(dir.file("broken.mbr"), "<netz> 32 6.1 1 0 0 0 2 1 0.4 1 255 0 0 0 </netz>\n<mero3K> <physics> 2 </mero3K>");
    // The general block allows 2 excitation records but three erregung blocks follow; the legacy
    // reader tests check this limit directly.
    writeBytes(dir.file("toomany.MBR"), "<netz> 32 6.1 1 0 0 0 2 1 0.4 1 255 0 0 0 </netz> <mero3K> <excitations> <general> 2 2 </general>"
                                        " <erregung> </erregung> <erregung> </erregung> <erregung> </erregung> </excitations>");

    // Files that hold no model at all: read as models, they would all give the default one.
    writeBytes(dir.file("empty.mbr"), "");
    writeBytes(dir.file("blank.m3k"), " \n\t\n");
    writeBytes(dir.file("pluck.mbr"), QByteArray("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00", 24));
    writeBytes(dir.file("binary.m3k"), QByteArray("<mero3k>\x01\x02\x00</mero3k>", 20));
    writeBytes(dir.file("words.mbr"), "some words but no block of the older format\n");
    {
        Mero3KDoc saved;
        makeUnusual(saved);
        // A valid document in the new format, stored under a .mbr name, is refused by the legacy
        // reader, and the reason mentions ".m3k".
        writeBytes(dir.file("document.mbr"), saved.contents());
    }

    // A line of 0 means the error has no position: the file cannot be opened, the name is empty,
    // or the content is refused as a whole.
    const struct {
        const char* file;
        qint64 line;
        const char* why; // part of the reason, when it matters
    } cases[] = {{"broken.m3k", 8, nullptr},  {"badindex.m3k", 1, nullptr}, {"notxml.m3k", 1, nullptr},
                 {"broken.mbr", 2, nullptr},  {"toomany.MBR", 1, nullptr},  {"missing.m3k", 0, nullptr},
                 {"missing.mbr", 0, nullptr}, {"", 0, nullptr},
                 {"empty.mbr", 0, "empty"},   {"blank.m3k", 0, "empty"},    {"pluck.mbr", 0, "not text"},
                 {"binary.m3k", 0, "not text"}, {"words.mbr", 0, "neither a model"},
                 {"document.mbr", 0, "\".m3k\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Mero3KDoc doc;
        makeUnusual(doc);
        doc.fileName = QStringLiteral("before.m3k");
        // The model pointer is kept so that the test proves the failed load did not swap in a new
        // object, not merely one with equal contents.
        const SimulationModel* model = doc.model.get();
        const DocumentSettings settings = doc.settings;
        // Snapshot of the serialised model, so that changes inside the same object are also
        // caught.
        const QByteArray bytes = documentBytes(doc.settings, *doc.model);
        Signals changes(doc);

        EXPECT_FALSE(doc.load(path(dir, c.file)));
        EXPECT_EQ(doc.settings, settings);
        EXPECT_EQ(doc.model.get(), model);
        EXPECT_EQ(documentBytes(doc.settings, *doc.model), bytes);
        EXPECT_EQ(doc.fileName, "before.m3k");
        EXPECT_EQ(changes.replaced, 0);
        EXPECT_EQ(doc.lastError().line, c.line);
        EXPECT_FALSE(doc.lastError().reason.isEmpty());
        // Every message names the file, whether or not it has a position.
        EXPECT_TRUE(doc.lastError().text().contains(path(dir, c.file)));
        if (c.why) {
            EXPECT_TRUE(doc.lastError().reason.contains(QLatin1String(c.why))) << doc.lastError().text().toStdString();
        }
        // A positioned error also carries a column of at least 1, and its text says "line N".
        if (c.line > 0) {
            EXPECT_GT(doc.lastError().column, 0);
            EXPECT_TRUE(doc.lastError().text().contains(QStringLiteral("line %1").arg(c.line)));
        }
    }
}

TEST(Mero3KDoc, LegacyFormatIsChosenByTheExtensionInAnyCase)
{
    TemporaryDirectory dir;
    const QByteArray legacy = "<netz> 32 6.1 1 0 0 0 2 1 0.4 1 255 0 0 0 </netz>";
    const struct {
        const char* file;
        bool legacy;
    } cases[] = {{"a.mbr", true}, {"b.MbR", true}, {"c.mbr.m3k", false}, {"d.xml", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeBytes(dir.file(c.file), legacy);
        Mero3KDoc doc;
        doc.reset();
        // Read as XML, the same words are text in a root other than mero3k.
        EXPECT_EQ(doc.load(path(dir, c.file)), c.legacy) << doc.lastError().text().toStdString();
        if (c.legacy) {
            EXPECT_EQ(doc.settings.net.resolution, 32);
            // A successful legacy load takes the file's name as the document's name, just as an
            // XML load does.
            EXPECT_EQ(doc.fileName, path(dir, c.file));
        }
    }
}

TEST(Mero3KDoc, ADocumentIsNeverWrittenUnderTheOlderFormatsName)
{
    TemporaryDirectory dir;
    for (const char* name : {"rect.mbr", "RECT.MBR"}) {
        SCOPED_TRACE(name);
        Mero3KDoc doc;
        makeUnusual(doc);
        doc.fileName = QStringLiteral("before.m3k");
        // saveAs refuses a .mbr name in either case before writing, so no file appears and the
        // document keeps its old name.
        EXPECT_FALSE(doc.saveAs(path(dir, name)));
        EXPECT_FALSE(QFileInfo::exists(path(dir, name)));
        EXPECT_EQ(doc.fileName, "before.m3k");
        EXPECT_TRUE(doc.lastError().reason.contains(QLatin1String(".m3k")));
    }
}

TEST(Mero3KDoc, SavingWritesExactlyTheNameGiven)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    doc.reset();
    // The name is used as given: no extension is added.
    ASSERT_TRUE(doc.saveAs(path(dir, "plain")));
    EXPECT_TRUE(QFileInfo::exists(path(dir, "plain")));
    EXPECT_FALSE(QFileInfo::exists(path(dir, "plain.m3k")));

    // A longer old file is replaced entirely.
    writeBytes(dir.file("old.m3k"), QByteArray(100000, 'x'));
    ASSERT_TRUE(doc.saveAs(path(dir, "old.m3k")));
    // The file holds exactly the document bytes afterwards, so no tail of the longer old contents
    // is left.
    EXPECT_EQ(fileBytes(dir.file("old.m3k")), documentBytes(doc.settings, *doc.model));
}

TEST(Mero3KDoc, AFailedSaveLeavesTheOldFileAsItWas)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    doc.reset();

    // The longest name the file system takes: the file itself can be
    // written, but no temporary file beside it can be made.
    const std::string longName = dir.file(std::string(255, 'n'));
    writeBytes(longName, "old contents");
    ASSERT_EQ(fileBytes(longName), "old contents");
    // The save fails and the old bytes must still be there, read back unchanged.
    EXPECT_FALSE(doc.saveAs(QString::fromStdString(longName)));
    EXPECT_EQ(fileBytes(longName), "old contents");
    EXPECT_FALSE(doc.lastError().reason.isEmpty());

    // A directory in the way, and a folder that does not exist.
    EXPECT_FALSE(doc.saveAs(QString::fromStdString(dir.path().string())));
    EXPECT_FALSE(doc.saveAs(path(dir, "no/such/folder.m3k")));
    // An empty name is refused as well.
    EXPECT_FALSE(doc.saveAs(QString()));
}

TEST(Mero3KDoc, SaveOnAFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    doc.reset();
    const std::string name = dir.file("kept.m3k");
    writeBytes(name, "old contents");
    {
        FileSizeLimit disk(1000); // a document takes about 4 KB
        // The limit holds only inside this block, so the retry below has room again.
        EXPECT_FALSE(doc.saveAs(QString::fromStdString(name)));
    }
    EXPECT_EQ(fileBytes(name), "old contents");
    EXPECT_NE(doc.lastError().text().toStdString().find("kept.m3k"), std::string::npos);
    // Only kept.m3k may remain in the directory; a temporary file left by the failed save would
    // raise the count.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";

    // The failed name did not become the document's; with room again it is written.
    EXPECT_EQ(doc.fileName, QStringLiteral("NoName.m3k"));
    EXPECT_TRUE(doc.saveAs(QString::fromStdString(name)));
    EXPECT_NE(fileBytes(name), "old contents");
}

TEST(Mero3KDoc, SaveWhereNoFileCanBeMadeIsRefused)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    doc.reset();
    const std::string plain = dir.file("plain");
    writeBytes(plain, "x");
    // The three targets are a path beneath a regular file, a path beneath a file in /proc, and a
    // new file directly in /proc; none of them can be created.
    for (const std::string& name : {plain + "/under-a-file.m3k", std::string("/proc/version/x.m3k"),
                                    std::string("/proc/new.m3k")}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(doc.saveAs(QString::fromStdString(name)));
        EXPECT_FALSE(doc.lastError().reason.isEmpty());
        EXPECT_FALSE(std::filesystem::exists(name));
    }
    // The regular file in the way is not touched by the failed attempts.
    EXPECT_EQ(fileBytes(plain), "x");
}

TEST(Mero3KDoc, OnlyRegularFilesOfModelSizeAreRead)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    doc.reset();
    ASSERT_TRUE(doc.saveAs(path(dir, "small.m3k")));

    // A pipe nobody writes to would block the reader; a device never ends.
    const std::string pipe = dir.file("pipe.m3k");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string huge = dir.file("huge.mbr");
    writeBytes(huge, "<netz>");
    // The file is one byte over kMaxFileBytes, so the size check refuses it before anything is
    // read.
    std::filesystem::resize_file(huge, Mero3KDoc::kMaxFileBytes + 1);
    struct Case {
        std::string name;
        const char* reason;
    } cases[] = {{pipe, "not a regular file"}, {"/dev/zero", "not a regular file"},
                 {dir.path().string(), "not a regular file"}, {huge, "larger than 64 MiB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(doc.load(QString::fromStdString(c.name)));
        EXPECT_NE(doc.lastError().reason.toStdString().find(c.reason), std::string::npos)
            << doc.lastError().text().toStdString();
        // Each refused load leaves the name from the last successful save.
        EXPECT_EQ(doc.fileName, path(dir, "small.m3k"));
    }

    // A file just within the limit is read (and here refused for its content).
    const std::string large = dir.file("large.mbr");
    writeBytes(large, "<netz> ");
    // Exactly kMaxFileBytes passes the size check; the zero bytes that resize_file appends after
    // the opening word form one long word that is not a number, so the content is refused.
    std::filesystem::resize_file(large, Mero3KDoc::kMaxFileBytes);
    EXPECT_FALSE(doc.load(QString::fromStdString(large)));
    EXPECT_EQ(doc.lastError().reason.toStdString().find("larger than"), std::string::npos);
    // The message must shorten the long word rather than quote every byte of it.
    EXPECT_LT(doc.lastError().text().size(), 400) << "the message quotes the whole broken word";
}

TEST(Mero3KDoc, TheModifiedStateIsClearedByResetLoadAndSaveOnly)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    std::vector<bool> seen;
    // Records each value the signal carries, in order.
    QObject::connect(&doc, &Mero3KDoc::modificationChanged, [&seen](bool m) { seen.push_back(m); });
    doc.reset();
    EXPECT_FALSE(doc.isModified());

    const auto modify = [&doc] { doc.setModified(true); };
    const std::vector<std::pair<const char*, std::function<bool()>>> clearing = {
        {"reset", [&doc] { doc.reset(); return true; }},
        {"saveAs", [&doc, &dir] { return doc.saveAs(path(dir, "a.m3k")); }},
        {"load", [&doc, &dir] { return doc.load(path(dir, "a.m3k")); }},
    };
    // Each action is run on a modified document and must clear the flag.
    for (const auto& [name, action] : clearing) {
        modify();
        ASSERT_TRUE(doc.isModified()) << name;
        ASSERT_TRUE(action()) << name;
        EXPECT_FALSE(doc.isModified()) << name;
    }
    // Each pass gives true when marked and false when cleared; the first reset gives nothing
    // because the flag was already false.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, true, false}));

    // A failed load or save keeps the changes marked.
    modify();
    EXPECT_FALSE(doc.load(path(dir, "missing.m3k")));
    EXPECT_FALSE(doc.saveAs(path(dir, "no/such/dir.m3k")));
    // Neither failure clears the flag.
    EXPECT_TRUE(doc.isModified());
}

TEST(Mero3KDoc, ContentsAreTheBytesASaveWrites)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    makeUnusual(doc);
    const QString name = path(dir, "c.m3k");
    ASSERT_TRUE(doc.saveAs(name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // contents() gives exactly the bytes saveAs wrote, so it can stand in for the file in
    // comparisons.
    EXPECT_EQ(file.readAll(), doc.contents());
}

TEST(Mero3KDoc, AFailedSaveAsKeepsTheDocumentsName)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    doc.reset();
    ASSERT_TRUE(doc.saveAs(path(dir, "kept.m3k")));
    EXPECT_FALSE(doc.saveAs(path(dir, "no/such/folder/new.m3k")));
    EXPECT_EQ(doc.fileName, path(dir, "kept.m3k"));
    // The message names the failed new name while fileName keeps the last one saved.
    EXPECT_NE(doc.lastError().text().toStdString().find("new.m3k"), std::string::npos);
}

TEST(Mero3KDoc, LatinOneDocumentsAreReadWithAWarningAndSavedAsUtf8)
{
    TemporaryDirectory dir;
    // "Erregung_Gerät.wav" with the ä as the single Latin-1 byte E4.
    const QByteArray latin1Name("Erregung_Ger\xE4t.wav");
    writeBytes(dir.file("old.m3k"), "<mero3k><model><excitation><number>0</number><file><filename>" + latin1Name
                                        + "</filename></file></excitation></model></mero3k>");
    Mero3KDoc doc;
    doc.reset();
    ASSERT_TRUE(doc.load(path(dir, "old.m3k"))) << doc.lastError().text().toStdString();
    // The byte E4 is read as Latin-1 and held as the two UTF-8 bytes C3 A4.
    EXPECT_EQ(doc.model->excitations[0].fileName, "Erregung_Ger\xC3\xA4t.wav");
    ASSERT_EQ(doc.warnings().size(), 1);
    // A line of 0 means the warning is about the whole file, so warningText is just the path, a
    // colon and the reason.
    EXPECT_EQ(doc.warnings()[0].line, 0);
    EXPECT_TRUE(doc.warnings()[0].reason.contains("Latin-1"));
    EXPECT_EQ(doc.warningText(doc.warnings()[0]), path(dir, "old.m3k") + ": " + doc.warnings()[0].reason);

    // Written back as UTF-8, the file reads without the fallback.
    ASSERT_TRUE(doc.saveAs(path(dir, "new.m3k")));
    EXPECT_TRUE(fileBytes(dir.file("new.m3k")).contains("Erregung_Ger\xC3\xA4t.wav"));
    Mero3KDoc again;
    again.reset();
    ASSERT_TRUE(again.load(path(dir, "new.m3k")));
    EXPECT_EQ(again.model->excitations[0].fileName, "Erregung_Ger\xC3\xA4t.wav");
    // The file written as UTF-8 loads without the Latin-1 warning.
    EXPECT_TRUE(again.warnings().isEmpty());
}

TEST(Mero3KDoc, WarningsBelongToTheLastLoadOnly)
{
    TemporaryDirectory dir;
    writeBytes(dir.file("typo.m3k"), "<mero3k>\n<net><resolutoin>12</resolutoin></net>\n</mero3k>");
    writeBytes(dir.file("broken.m3k"), "<mero3k><net></mero3k>");
    Mero3KDoc doc;
    doc.reset();
    ASSERT_TRUE(doc.load(path(dir, "typo.m3k")));
    ASSERT_EQ(doc.warnings().size(), 1);
    // A positioned warning gives the path, line, column and element path before the reason.
    EXPECT_EQ(doc.warningText(doc.warnings()[0]),
              path(dir, "typo.m3k") + ", line 2, column 6, <net/resolutoin>: "
                  + "Unknown element <resolutoin>; it is ignored with everything inside it.");

    // A failed load changes nothing, its warnings included.
    EXPECT_FALSE(doc.load(path(dir, "broken.m3k")));
    // Still only the one warning from typo.m3k.
    EXPECT_EQ(doc.warnings().size(), 1);

    doc.reset();
    // reset clears the warnings too.
    EXPECT_TRUE(doc.warnings().isEmpty());
    ASSERT_TRUE(doc.load(path(dir, "typo.m3k")));
    ASSERT_TRUE(doc.saveAs(path(dir, "clean.m3k")));
    // The unknown element was not written back, so the saved file loads with no warnings.
    ASSERT_TRUE(doc.load(path(dir, "clean.m3k")));
    EXPECT_TRUE(doc.warnings().isEmpty());
}
