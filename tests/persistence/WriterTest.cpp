/*
 * Checks the bytes the document writer produces, either through Mero3KDoc::saveAs into a temporary
 * directory or through documentBytes on a settings and model pair. Small helpers split the output
 * into lines, pick the first line holding a tag, and cut out the first channel block, so that each
 * test compares one region of the file as a string. The tests cover line-for-line agreement with a
 * stored new-document file, the form of reals, per-record blocks and their limits, escaping with a
 * load round trip, well-formedness under xmllint when it is installed, and the optional wall,
 * movie, shade and range sections.
 */
#include "DocumentValues.h"
#include "ModelCodes.h"
#include "Mero3KDoc.h"
#include "PersistenceTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Splitting on '\n' leaves an empty last element when the bytes end in a newline, so a file ending
// in one newline gives one more element than it has lines; both sides of every comparison are
// split the same way, so this cancels out.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    return bytes.split('\n');
}

/// The line of the file that holds the element, or an empty array.
QByteArray lineWith(const QByteArray& bytes, const QByteArray& openingTag)
{
    // Only the first matching line is returned, so a tag that occurs in several blocks is checked
    // where it first appears.
    for (const QByteArray& line : linesOf(bytes))
        if (line.contains(openingTag))
            return line;
    return {};
}

/// What the first output's channel block holds.
std::string channelBlock(const QByteArray& bytes)
{
    // The leading tabs are part of the match, so only a channel element at three levels of indent
    // is found.
    const QByteArray open = "\t\t\t<channel>\n";
    const qsizetype begin = bytes.indexOf(open);
    // The search for the closing tag starts at begin, so it pairs with the first opening rather
    // than with any earlier closing.
    const qsizetype end = bytes.indexOf("\t\t\t</channel>\n", begin);
    // When either tag is missing the result is empty, and the caller's string comparison then
    // fails instead of reading out of range.
    if (begin < 0 || end < 0)
        return {};
    // Takes the text strictly between the opening line and the closing line, for example
    // "\t\t\t\t<number>3</number>\n\t\t\t\t<value>0,1,2</value>\n".
    return bytes.mid(begin + open.size(), end - begin - open.size()).toStdString();
}

} // namespace

// Compares line by line first, so a failure names the first line that differs, then compares the
// counts, then the whole bytes, which also catches a tail that the loop over the shorter list
// skips.
TEST(DocumentWriter, NewDocumentMatchesTheHandWrittenFileLineForLine)
{
    TemporaryDirectory dir;
    Mero3KDoc doc;
    doc.reset();
    ASSERT_TRUE(doc.saveAs(QString::fromStdString(dir.file("new.m3k"))));

    const QByteArray written = fileBytes(dir.file("new.m3k"));
    const QByteArray expected = fileBytes(sourcePath("tests/persistence/data/new-document.m3k"));
    // Guards against a missing or unreadable data file, which would otherwise turn every
    // comparison below into a comparison with nothing.
    ASSERT_FALSE(expected.isEmpty());
    const QList<QByteArray> got = linesOf(written);
    const QList<QByteArray> want = linesOf(expected);
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(written, expected);
    // Lines must end in a bare newline on every platform.
    EXPECT_FALSE(written.contains('\r'));
}

// Each value goes into magnification and the line must read exactly as shown: six significant
// digits, trailing zeros dropped, and the exponent form once the exponent is below -4 or at least
// 6, so 1234567 gives 1.23457e+06, 0.00001 gives 1e-05, and 126573.98 rounds to 126574.
TEST(DocumentWriter, RealsHaveSixSignificantDigitsInTheGeneralForm)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.4, "0.4"}, {6.1, "6.1"}, {22050, "22050"}, {1.0 / 3, "0.333333"},
        {0.00001, "1e-05"}, {0.0001, "0.0001"}, {999999, "999999"}, {1234567, "1.23457e+06"},
        {1e6, "1e+06"}, {-13, "-13"}, {0, "0"}, {2.5e-300, "2.5e-300"}, {126573.98, "126574"},
    };
    SimulationModel model;
    for (const auto& c : cases) {
        // A fresh settings object for each case, so that only the magnification differs from the
        // defaults.
        DocumentSettings settings;
        settings.view.magnification = c.value;
        EXPECT_EQ(lineWith(documentBytes(settings, model), "<magnification>").toStdString(),
                  std::string("\t<magnification>") + c.text + "</magnification>")
            << c.value;
    }
}

// Three excitations with x set to 1, 2 and 3, and two outputs, must give three excitation blocks
// numbered from 0 in order, and exactly two output blocks.
TEST(DocumentWriter, ModelSectionWritesOneNumberedBlockPerRecordInUse)
{
    SimulationModel model;
    model.excitationCount = 3;
    for (int i = 0; i < 3; ++i)
        model.excitations[static_cast<size_t>(i)].x = i + 1;
    model.outputCount = 2;
    model.outputs[1].y = 9;
    const QByteArray bytes = documentBytes(DocumentSettings(), model);

    QList<QByteArray> numbers, xs;
    // Set while the scan is inside an excitation element; cleared at its closing tag or at the
    // first output, so that the number lines of outputs are not collected.
    bool inExcitation = false;
    for (const QByteArray& line : linesOf(bytes)) {
        if (line == "\t<excitation>")
            inExcitation = true;
        else if (line == "\t</excitation>" || line == "\t<output>")
            inExcitation = false;
        if (inExcitation && line.startsWith("\t\t<number>"))
            numbers << line;
        if (inExcitation && line.startsWith("\t\t\t<x>"))
            xs << line;
    }
    EXPECT_EQ(numbers, (QList<QByteArray>{"\t\t<number>0</number>", "\t\t<number>1</number>", "\t\t<number>2</number>"}));
    EXPECT_EQ(xs, (QList<QByteArray>{"\t\t\t<x>1</x>", "\t\t\t<x>2</x>", "\t\t\t<x>3</x>"}));
    // Counting an opening tag followed directly by its number line counts whole output blocks, not
    // every number element in the file.
    EXPECT_EQ(bytes.count("\t<output>\n\t\t<number>"), 2);
    // Expects the second output, number 1, to be followed by its type block, which opens with
    // normalize 2.
    EXPECT_TRUE(bytes.contains("\t\t<number>1</number>\n\t\t<type>\n\t\t\t<normalize>2</normalize>"));
}

// Counts larger than the record arrays must be written as only as many blocks as the arrays hold:
// 500 and 1000 here give exactly the array sizes.
TEST(DocumentWriter, CountsBeyondTheRecordsWriteOnlyTheRecordsThereAre)
{
    SimulationModel model;
    model.excitationCount = 500;
    model.outputCount = 1000;
    const QByteArray bytes = documentBytes(DocumentSettings(), model);
    EXPECT_EQ(bytes.count("\t<excitation>\n\t\t<number>"), static_cast<qsizetype>(model.excitations.size()));
    EXPECT_EQ(bytes.count("\t<output>\n\t\t<number>"), static_cast<qsizetype>(model.outputs.size()));
}

// The number line repeats the count as it was set, even when negative, while the value list holds
// at least one entry and then as many as the count asks for, padding with 0 where the record has
// fewer: count 3 with {4} gives 4,0,0, and count 0 with {-1, 4} gives just -1.
TEST(DocumentWriter, ChannelListHoldsTheEntriesUpToTheChannelCount)
{
    const struct {
        int count;
        std::vector<int> channels;
        const char* number;
        std::string value;
    } cases[] = {
        {3, {0, 1, 2}, "3", "0,1,2"},
        {0, {-1, 4}, "0", "-1"},        // the first entry always
        {2, {-1, 1, 7}, "2", "-1,1"},
        {-5, {6}, "-5", "6"},
        {3, {4}, "3", "4,0,0"},         // entries the record lacks
    };
    for (const auto& c : cases) {
        SimulationModel model;
        model.outputCount = 1;
        model.outputs[0].channelCount = c.count;
        model.outputs[0].channels = c.channels;
        EXPECT_EQ(channelBlock(documentBytes(DocumentSettings(), model)),
                  std::string("\t\t\t\t<number>") + c.number + "</number>\n\t\t\t\t<value>" + c.value + "</value>\n");
    }

    // Never more entries than a list may have.
    SimulationModel model;
    // A count of 100000 with 200 stored entries must be cut to the list limit; the entries are
    // counted as the commas plus one.
    model.outputCount = 1;
    model.outputs[0].channelCount = 100000;
    model.outputs[0].channels.assign(200, 1);
    const std::string block = channelBlock(documentBytes(DocumentSettings(), model));
    EXPECT_EQ(std::count(block.begin(), block.end(), ',') + 1, DocumentValues::kMaxChannelEntries);
}

// Strings with markup characters, quotes, a CDATA end marker and non-ASCII letters are saved,
// checked in the file for &, < and > escaped while quotes and apostrophes stay as they are, then
// loaded into a fresh document where each string must come back equal.
TEST(DocumentWriter, StringsAreEscapedAndReadBackUnchanged)
{
    TemporaryDirectory dir;
    const QString awkward = QStringLiteral("R&D <take \"2\"> 'ok' ]]> Größe.wav");
    Mero3KDoc doc;
    doc.reset();
    doc.settings.movie.filename = awkward;
    doc.settings.exportfile.filename = QStringLiteral("a&b.m");
    doc.model->excitations[0].fileName = awkward.toStdString();
    // One output in use, so that output 0 and its file name are written at all.
    doc.model->outputCount = 1;
    doc.model->outputs[0].fileName = "<out>&.wav";
    const QString name = QString::fromStdString(dir.file("escaped.m3k"));
    ASSERT_TRUE(doc.saveAs(name));
    EXPECT_TRUE(fileBytes(name).contains("<filename>R&amp;D &lt;take \"2\"&gt; 'ok' ]]&gt; Größe.wav</filename>"));

    Mero3KDoc reread;
    reread.reset();
    // The load error's text is printed on failure to show why the file was refused.
    ASSERT_TRUE(reread.load(name)) << reread.lastError().text().toStdString();
    EXPECT_EQ(reread.settings.movie.filename, awkward);
    EXPECT_EQ(reread.settings.exportfile.filename, QStringLiteral("a&b.m"));
    EXPECT_EQ(reread.model->excitations[0].fileName, awkward.toStdString());
    EXPECT_EQ(reread.model->outputs[0].fileName, "<out>&.wav");
}

// Each case changes a reset document, saves it and asks xmllint for complaints; an empty complaint
// means the file parsed as well-formed. Without xmllint the test is skipped, not failed.
TEST(DocumentWriter, EveryDocumentWrittenIsWellFormedXml)
{
    if (!xmllintAvailable())
        GTEST_SKIP() << "xmllint is not installed; well-formedness not checked";

    TemporaryDirectory dir;
    struct Case {
        const char* name;
        void (*change)(Mero3KDoc&);
    } cases[] = {
        {"default", [](Mero3KDoc&) {}},
        {"awkward strings", [](Mero3KDoc& d) {
             // Control characters \x01 and \r inside a string must still leave a file that xmllint
             // accepts; the format string is saved empty.
             d.settings.movie.filename = QStringLiteral("a<b>&c\"d'e ]]> \x01\r\tz");
             d.settings.movie.format = QString();
             d.model->excitations[0].fileName = "&&<<";
         }},
        {"many records", [](Mero3KDoc& d) {
             d.model->excitationCount = 50;
             d.model->outputCount = 150;
             // Output 3 is written only because the count of 150 reaches past it; its channel
             // count is far above the list limit.
             d.model->outputs[3].channelCount = 150;
         }},
        {"extreme numbers", [](Mero3KDoc& d) {
             // Extreme values: a huge negative angle, an all-ones unsigned colour, and the lowest
             // 32-bit int, written as -2147483647 - 1 because the literal 2147483648 does not fit
             // in int.
             d.settings.view.angle.x = -1e300;
             d.settings.net.color.value = 0xFFFFFFFFu;
             d.model->maxHarmonics = -2147483647 - 1;
         }},
    };
    for (const Case& c : cases) {
        Mero3KDoc doc;
        doc.reset();
        c.change(doc);
        const std::string file = dir.file(std::string(c.name) + ".m3k");
        ASSERT_TRUE(doc.saveAs(QString::fromStdString(file)));
        EXPECT_EQ(xmllintComplaint(file), "") << c.name;
    }
}

// A reflecting model, even with a reflection set, writes neither wallmodel nor absorption
// elements; an absorbing model writes wallmodel 1, accuracy 0 and an absorption block starting
// with left 0; banded values on a reflecting model are still written, with wallmodel 0.
TEST(DocumentWriter, WallsAreWrittenAsBeforeUnlessTheyAbsorb)
{
    const DocumentSettings settings;
    SimulationModel reflecting;
    reflecting.reflectionLeft = 0.7;
    const QByteArray plain = documentBytes(settings, reflecting);
    EXPECT_FALSE(plain.contains("wallmodel"));
    EXPECT_FALSE(plain.contains("absorption"));

    SimulationModel absorbing;
    absorbing.wallModel = WallModel::kAbsorption;
    const QByteArray rigid = documentBytes(settings, absorbing);
    EXPECT_TRUE(rigid.contains("\t\t<wallmodel>1</wallmodel>\n\t\t<accuracy>0</accuracy>\n\t\t<absorption>\n\t\t\t<left>0</left>\n"));

    SimulationModel remembered;
    remembered.absorptionTop.alpha = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    remembered.absorptionTop.banded = true;
    const QByteArray bands = documentBytes(settings, remembered);
    EXPECT_EQ(lineWith(bands, "<wallmodel>"), QByteArray("\t\t<wallmodel>0</wallmodel>"));
    // The six band values go on one line, separated by spaces.
    EXPECT_EQ(lineWith(bands, "<top>0.1"), QByteArray("\t\t\t<top>0.1 0.2 0.3 0.4 0.5 0.6</top>"));
}

// The video block appears only once active is set; it then follows the colour block just before
// movie closes, and speed 0.25 and audio -1 are written as given.
TEST(DocumentWriter, TheMovieFileSettingsAreWrittenOnlyWhenSet)
{
    const SimulationModel model;
    DocumentSettings plain;
    EXPECT_FALSE(documentBytes(plain, model).contains("<video>"));

    DocumentSettings mp4;
    mp4.movie.video.active = true;
    mp4.movie.video.fps = 30;
    mp4.movie.video.speed = 0.25;
    mp4.movie.video.audio = -1;
    const QByteArray bytes = documentBytes(mp4, model);
    EXPECT_TRUE(bytes.contains("\t</color>\n\t<video>\n\t\t<active>1</active>\n\t\t<fps>30</fps>\n"
                               "\t\t<speed>0.25</speed>\n\t\t<audio>-1</audio>\n\t</video>\n</movie>"));
}

TEST(DocumentWriter, LightAndColourRangeAreWrittenOnlyWhenSet)
{
    const SimulationModel model;
    DocumentSettings plain;
    // Every mode, the height map too, leaves the colour block as it was.
    plain.net.color.hsv = GradientMode::kHeightMap;
    const QByteArray before = documentBytes(plain, model);
    EXPECT_FALSE(before.contains("<shade>"));
    EXPECT_FALSE(before.contains("<range>"));
    EXPECT_TRUE(before.contains("\t\t<value>255</value>\n\t</color>\n"));

    DocumentSettings lit = plain;
    // A shade of 0 still counts as set and is written after the value line.
    lit.net.color.shade = 0;
    EXPECT_TRUE(documentBytes(lit, model).contains("\t\t<value>255</value>\n\t\t<shade>0</shade>\n\t</color>\n"));

    DocumentSettings fixed = plain;
    fixed.net.color.range.fixed = true;
    fixed.net.color.range.value = 0.025;
    EXPECT_TRUE(documentBytes(fixed, model).contains(
        "\t\t<value>255</value>\n\t\t<range>\n\t\t\t<fixed>1</fixed>\n\t\t\t<value>0.025</value>\n\t\t</range>\n\t</color>\n"));

    // A range value kept while the range follows the field is kept in the file too.
    DocumentSettings remembered = plain;
    // With fixed left false but a value of 3, the range block is written anyway, as fixed 0 and
    // value 3.
    remembered.net.color.range.value = 3.0;
    EXPECT_TRUE(documentBytes(remembered, model).contains("\t\t\t<fixed>0</fixed>\n\t\t\t<value>3</value>\n"));
}
