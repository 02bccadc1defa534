#include "DocumentReader.h"
#include "DocumentSettings.h"
#include "DocumentValues.h"
#include "DocumentWriter.h"
#include "ModelCodes.h"
#include "SimulationModel.h"

#include <QBuffer>
#include <QTextStream>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <tuple>
#include <vector>

namespace {

struct ReadResult {
    bool ok = false;
    QString error;
    qint64 line = 0;
    qint64 column = 0;
};

ReadResult readInto(const QByteArray& xml, DocumentSettings& settings, SimulationModel& model)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    DocumentReader reader(settings, model);
    ReadResult result;
    result.ok = reader.parse(buffer);
    result.error = reader.errorString();
    result.line = reader.errorLine();
    result.column = reader.errorColumn();
    return result;
}

QByteArray inRoot(const char* body)
{
    return QByteArray("<mero3k>") + body + "</mero3k>";
}

using Check = std::function<void(const DocumentSettings&, const SimulationModel&)>;

struct Case {
    const char* name;
    QByteArray xml;
    bool ok;
    Check check;
    std::function<void(SimulationModel&)> before = {};
};

void run(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSettings settings;
        SimulationModel model;
        if (c.before)
            c.before(model);
        const ReadResult result = readInto(c.xml, settings, model);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(result.error.isEmpty());
        }
        if (c.check)
            c.check(settings, model);
    }
}

} // namespace

TEST(DocumentReader, ElementNamesAndValueForms)
{
    run({
        {"element names in any case", "<Mero3K><Net><Resolution>64</Resolution></Net><VIEW><fLaT>1</fLaT></VIEW></Mero3K>", true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.resolution, 64); EXPECT_TRUE(s.view.flat); }},
        {"true and 1 read as true", inRoot("<view><flat>true</flat><marker><pipe>1</pipe></marker></view>"), true,
         [](auto& s, auto&) { EXPECT_TRUE(s.view.flat); EXPECT_TRUE(s.view.marker.pipe); }},
        {"false and 0 read as false", inRoot("<view><allframes>false</allframes></view><movie><resize>0</resize></movie>"), true,
         [](auto& s, auto&) { EXPECT_FALSE(s.view.allframes); EXPECT_FALSE(s.movie.resize); }},
        {"a boolean with a capital initial is no boolean", inRoot("<view><flat>True</flat><allframes>FALSE</allframes></view>"), true,
         [](auto& s, auto&) { EXPECT_FALSE(s.view.flat); EXPECT_TRUE(s.view.allframes); }},
        {"white space around a value", inRoot("<net><resolution>\n\t  64 \n</resolution></net>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.resolution, 64); }},
        {"room form words", inRoot("<model><physics><shape>circular</shape></physics></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.shape, 2); }},
        {"triangular", inRoot("<model><physics><shape>triangular</shape></physics></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.shape, 3); }},
        {"quadratic", inRoot("<model><physics><shape>2</shape><shape>quadratic</shape></physics></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.shape, 1); }},
        {"a room form word with a capital is no number", inRoot("<model><physics><shape>3</shape><shape>Circular</shape></physics></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.shape, 3); }},
        {"reals in any usual notation", inRoot("<view><perspective>1.5E1</perspective><magnification>.25</magnification></view>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.view.perspective, 15.0); EXPECT_EQ(s.view.magnification, 0.25); }},
        {"a negative colour is no colour", inRoot("<net><color><value>-1</value></color></net><view><background><color>4294967295</color></background></view>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.color.value, 255u); EXPECT_EQ(s.view.background.color, 0xFFFFFFFFu); }},
        {"values that are no values leave the destination", inRoot(
             "<net><resolution>99999999999</resolution><display>1.5</display><color><gradientdepth>nan</gradientdepth></color></net>"
             "<view><magnification>1e999</magnification><perspective>inf</perspective><angle><x>0x10</x></angle></view>"
             "<general><bufflength><excitation>4294967296</excitation></bufflength></general>"), true,
         [](auto& s, auto&) {
             EXPECT_EQ(s, DocumentSettings());
         }},
        {"strings with references and CDATA", inRoot("<movie><filename>a&amp;b &lt;c&gt;</filename><format><![CDATA[x<y]]></format></movie>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.movie.filename, "a&b <c>"); EXPECT_EQ(s.movie.format, "x<y"); }},
        {"an empty string element sets the string empty", inRoot("<movie><filename></filename><format/></movie><exportfile><filename>  </filename></exportfile>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.movie.filename, ""); EXPECT_EQ(s.movie.format, ""); EXPECT_EQ(s.exportfile.filename, ""); }},
        {"the movie file's settings", inRoot("<movie><video><active>1</active><fps>30</fps><speed>0.5</speed><audio>2</audio></video></movie>"), true,
         [](auto& s, auto&) {
             EXPECT_TRUE(s.movie.video.active);
             EXPECT_EQ(s.movie.video.fps, 30);
             EXPECT_EQ(s.movie.video.speed, 0.5);
             EXPECT_EQ(s.movie.video.audio, 2);
         }},
        {"attributes are ignored", inRoot("<net unit=\"px\"><resolution a=\"7\">64</resolution></net>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.resolution, 64); }},
    });
}

TEST(DocumentReader, PathsReadBesidesTheWrittenOnes)
{
    run({
        {"colour in net/color and net/color/color", inRoot("<net><color>65280</color></net>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.color.value, 65280u); }},
        {"net/color/color", inRoot("<net><color><color>7</color></color></net>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.color.value, 7u); }},
        {"view/background", inRoot("<view><background>42</background></view>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.view.background.color, 42u); }},
        {"marker blocks as booleans", inRoot("<view><marker><excitation>0</excitation><output>false</output></marker></view>"), true,
         [](auto& s, auto&) { EXPECT_FALSE(s.view.marker.excitation.active); EXPECT_FALSE(s.view.marker.output.active); }},
        {"physical effects as values", inRoot("<model><physics><wave>100</wave><dispersion>2</dispersion><damping1>3</damping1><damping3>4</damping3></physics></model>"), true,
         [](auto&, auto& m) {
             EXPECT_EQ(m.wave, 100.0); EXPECT_EQ(m.dispersion, 2.0); EXPECT_EQ(m.damping1, 3.0); EXPECT_EQ(m.damping3, 4.0);
         }},
        {"order bounds as the highest orders", inRoot("<model><algorithm><harmonics><x>30</x><y>40</y></harmonics></algorithm></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.maxOrderX, 30); EXPECT_EQ(m.maxOrderY, 40); }},
        {"excitation radius, train and sample period", inRoot(
             "<model><excitation><number>1</number><type><radius>0.2</radius></type><impulse><train>99</train></impulse>"
             "<file><sampleperiod>0.001</sampleperiod></file></excitation></model>"), true,
         [](auto&, auto& m) {
             EXPECT_EQ(m.excitations[1].circRadius, 0.2);
             EXPECT_EQ(m.excitations[1].trainLength, 99);
             EXPECT_EQ(m.excitations[1].filePeriod, 0.001);
         }},
        {"written but ignored", inRoot("<model><excitation><mero3k>5</mero3k></excitation></model><view><toolbar><active>1</active></toolbar><statusbar><active>x</active></statusbar></view>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.excitations[0].tag, 0); }},
    });
}

TEST(DocumentReader, UnknownElementsAndTextInContainers)
{
    run({
        {"unknown elements anywhere, with their text", inRoot("<foo>1</foo><net><bar>2<baz>3</baz></bar><resolution>64</resolution></net><model><physics><triangular>x</triangular></physics></model>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.resolution, 64); }},
        {"text directly in a section stops", inRoot("<net><resolution>64</resolution>oops<display>0</display></net>"), false,
         [](auto& s, auto&) { EXPECT_EQ(s.net.resolution, 64); EXPECT_EQ(s.net.display, 1); }},
        {"text directly in model/physics stops", inRoot("<model><physics><shape>2</shape>x<size><x>3</x></size></physics></model>"), false,
         [](auto&, auto& m) { EXPECT_EQ(m.shape, 2); EXPECT_EQ(m.sizeX, 6.0); }},
        {"text in an excitation block", inRoot("<model><excitation>1</excitation></model>"), false, {}},
        {"text in an output's channel block", inRoot("<model><output><destination><channel>1</channel></destination></output></model>"), false, {}},
        {"text in movie/size", inRoot("<movie><size>3</size></movie>"), false, {}},
        {"text in movie/video", inRoot("<movie><video>3</video></movie>"), false, {}},
        {"text in the toolbar is no container", inRoot("<view><toolbar>x</toolbar></view>"), true, {}},
        {"text in the root itself is ignored", inRoot("hello<net><resolution>64</resolution></net>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.resolution, 64); }},
        {"text nested inside the harmonic count", inRoot("<model><algorithm><harmonics><maximum><a>5</a></maximum></harmonics></algorithm></model>"), false, {}},
        {"one unknown level inside an order bound is ignored", inRoot("<model><algorithm><harmonics><x><a>5</a></x></harmonics></algorithm></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.maxOrderX, 512); }},
        {"two levels inside an order bound stop", inRoot("<model><algorithm><harmonics><y><a><b>5</b></a></y></harmonics></algorithm></model>"), false, {}},
        {"a root other than mero3k stops at its first text", "<document><net><resolution>64</resolution></net></document>", false,
         [](auto& s, auto&) { EXPECT_EQ(s.net.resolution, 128); }},
        {"a root other than mero3k without text reads nothing", "<document><net/></document>", true, {}},
        {"seven open elements", inRoot("<a><b><c><d><e><f>1</f></e></d></c></b></a>"), true, {}},
        {"eight open elements stop", inRoot("<a><b><c><d><e><f><g/></f></e></d></c></b></a>"), false, {}},
        {"mismatched tags", inRoot("<net><resolution>64</net>"), false, {}},
        {"an empty file", "", false, {}},
    });
}

TEST(DocumentReader, RecordIndicesAndCounts)
{
    run({
        {"number 3 fills the fourth excitation, in any order", inRoot(
             "<model><excitation><number>3</number><point><x>7</x></point></excitation>"
             "<excitation><number>1</number><point><x>2</x></point></excitation></model>"), true,
         [](auto&, auto& m) {
             EXPECT_EQ(m.excitations[3].x, 7.0); EXPECT_EQ(m.excitations[1].x, 2.0); EXPECT_EQ(m.excitations[0].x, 5.0);
         }},
        {"values before a block's number go to the previous record", inRoot(
             "<model><excitation><number>2</number></excitation><excitation><point><x>9</x></point><number>4</number></excitation>"
             "<output><number>5</number></output><output><point><y>1</y></point></output></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.excitations[2].x, 9.0); EXPECT_EQ(m.excitations[4].x, 5.0); EXPECT_EQ(m.outputs[5].y, 1.0); }},
        {"an excitation number past the records", inRoot("<model><excitation><number>50</number></excitation></model>"), false, {}},
        {"a negative excitation number", inRoot("<model><excitation><number>-1</number></excitation></model>"), false, {}},
        {"an output number past the records", inRoot("<model><output><number>150</number></output></model>"), false, {}},
        {"a number that is no number keeps the record", inRoot(
             "<model><output><number>2</number></output><output><number>two</number><point><x>1</x></point></output></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.outputs[2].x, 1.0); }},
        {"counts above the records are held to them", inRoot(
             "<model><excitation><general><maximum>1000</maximum><number>999</number></general></excitation>"
             "<output><general><maximum>2147483647</maximum><number>151</number></general></output></model>"), true,
         [](auto&, auto& m) {
             EXPECT_EQ(m.excitationCapacity, 50); EXPECT_EQ(m.excitationCount, 50);
             EXPECT_EQ(m.outputCapacity, 150); EXPECT_EQ(m.outputCount, 150);
         }},
        {"counts above a smaller maximum are held to it", inRoot(
             "<model><excitation><general><maximum>10</maximum><number>20</number></general></excitation></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.excitationCapacity, 10); EXPECT_EQ(m.excitationCount, 10); }},
        {"negative counts become 0", inRoot(
             "<model><excitation><general><number>-4</number></general></excitation>"
             "<output><general><maximum>-1</maximum><number>-7</number></general></output></model>"), true,
         [](auto&, auto& m) { EXPECT_EQ(m.excitationCount, 0); EXPECT_EQ(m.outputCapacity, 0); EXPECT_EQ(m.outputCount, 0); }},
    });
}

TEST(DocumentReader, ChannelLists)
{
    const auto channelBlock = [](const char* number, const char* value) {
        return inRoot((std::string("<model><output><number>0</number><destination><channel><number>") + number
                       + "</number><value>" + value + "</value></channel></destination></output></model>").c_str());
    };
    const auto presetChannels = [](SimulationModel& m) { m.outputs[0].channels.assign(150, 77); };
    const auto entries = [](const SimulationModel& m, size_t n) {
        return std::vector<int>(m.outputs[0].channels.begin(), m.outputs[0].channels.begin() + static_cast<long>(n));
    };
    run({
        {"three channels", channelBlock("3", "0,1,2"), true,
         [=](auto&, auto& m) { EXPECT_EQ(entries(m, 4), (std::vector<int>{0, 1, 2, 77})); EXPECT_EQ(m.outputs[0].channelCount, 3); }, presetChannels},
        {"fewer entries than channels: 0 after the last, the rest kept", channelBlock("4", "4,5"), true,
         [=](auto&, auto& m) { EXPECT_EQ(entries(m, 4), (std::vector<int>{4, 5, 0, 77})); }, presetChannels},
        {"channel count 0 still stores the first entry", channelBlock("0", "7,8"), true,
         [=](auto&, auto& m) { EXPECT_EQ(entries(m, 2), (std::vector<int>{7, 77})); }, presetChannels},
        {"a field that is no integer stores 0 and goes on", channelBlock("3", "1,x,2"), true,
         [=](auto&, auto& m) { EXPECT_EQ(entries(m, 3), (std::vector<int>{1, 0, 2})); }, presetChannels},
        {"an empty field stores 0 and ends the list", channelBlock("3", "1,,2"), true,
         [=](auto&, auto& m) { EXPECT_EQ(entries(m, 3), (std::vector<int>{1, 0, 77})); }, presetChannels},
        {"a channel count above the list's room is held to it", channelBlock("500", "-1,1"), true,
         [=](auto&, auto& m) {
             EXPECT_EQ(m.outputs[0].channelCount, DocumentValues::kMaxChannelEntries);
             EXPECT_EQ(entries(m, 4), (std::vector<int>{-1, 1, 0, 77}));
         }, presetChannels},
        {"a negative channel count", channelBlock("-3", "5,6"), true,
         [=](auto&, auto& m) { EXPECT_EQ(m.outputs[0].channelCount, 0); EXPECT_EQ(entries(m, 2), (std::vector<int>{5, 77})); }, presetChannels},
        {"a record with a short list grows as needed", channelBlock("3", "-1,1,2"), true,
         [](auto&, auto& m) {
             ASSERT_GE(m.outputs[0].channels.size(), 3u);
             EXPECT_EQ(m.outputs[0].channels[2], 2);
         }, [](SimulationModel& m) { m.outputs[0].channels = {-1}; }},
    });

    // A list far longer than the room there is.
    std::string longList;
    for (int i = 0; i < 400; ++i)
        longList += std::to_string(i) + ",";
    DocumentSettings settings;
    SimulationModel model;
    ASSERT_TRUE(readInto(channelBlock("100000", longList.c_str()), settings, model).ok);
    EXPECT_LE(model.outputs[0].channels.size(), 150u);
    EXPECT_EQ(model.outputs[0].channels[149], 149);
}

TEST(DocumentReader, ReportsWhereTheReadStopped)
{
    DocumentSettings settings;
    SimulationModel model;
    const ReadResult text = readInto("<mero3k>\n<model>\n\t<physics>\n\t\toops\n\t</physics>\n</model>\n</mero3k>\n", settings, model);
    EXPECT_FALSE(text.ok);
    EXPECT_EQ(text.line, 4);
    EXPECT_EQ(text.column, 3);
    EXPECT_TRUE(text.error.contains("model/physics")) << text.error.toStdString();

    const ReadResult index = readInto("<mero3k>\n<model>\n<output>\n<number>700</number>\n</output></model></mero3k>", settings, model);
    EXPECT_FALSE(index.ok);
    EXPECT_EQ(index.line, 4);
    EXPECT_TRUE(index.error.contains("700")) << index.error.toStdString();

    const ReadResult malformed = readInto("<mero3k>\n<net>\n</mero3k>", settings, model);
    EXPECT_FALSE(malformed.ok);
    EXPECT_EQ(malformed.line, 3);
}

namespace {

struct WarningCase {
    const char* name;
    QByteArray xml;
    // Expected warnings in file order: line, column, path and a piece of the reason.
    std::vector<std::tuple<qint64, qint64, QString, QString>> expected;
    Check check = {};
};

} // namespace

TEST(DocumentReader, WarnsAboutWhatItPassesOverWithPlaceAndPath)
{
    const std::vector<WarningCase> cases = {
        {"a misspelt element name", "<mero3k>\n <model>\n  <algorithm>\n   <samplerat>44100</samplerat>\n"
                                     "  </algorithm>\n </model>\n</mero3k>",
         {{4, 4, "model/algorithm/samplerat", "Unknown element <samplerat>"}},
         [](auto&, auto& m) { EXPECT_EQ(m.sampleRate, SimulationModel().sampleRate); }},
        {"an unknown block is reported once, with its case", "<mero3k><model><Boundry><left>0.5</left><x>1</x></Boundry></model></mero3k>",
         {{1, 16, "model/Boundry", "Unknown element <Boundry>"}},
         [](auto&, auto& m) { EXPECT_EQ(m.reflectionLeft, SimulationModel().reflectionLeft); }},
        {"a value with a unit", "<mero3k><model><algorithm><samplerate>44.1k</samplerate></algorithm></model></mero3k>",
         {{1, 39, "model/algorithm/samplerate", "\"44.1k\" is not a value"}},
         [](auto&, auto& m) { EXPECT_EQ(m.sampleRate, SimulationModel().sampleRate); }},
        {"a decimal comma, after blank lines", "<mero3k><model><algorithm><samplerate>\n\n   4,41e4 </samplerate></algorithm></model></mero3k>",
         {{3, 4, "model/algorithm/samplerate", "\"4,41e4\""}}},
        {"values in records, settings and block numbers", inRoot(
             "<net><resolution>64px</resolution></net>"
             "<model><excitation><number>first</number><point><x>left</x></point></excitation>"
             "<output><destination><channel><number>two</number></channel></destination></output></model>"),
         {{1, 26, "net/resolution", "\"64px\""},
          {1, 76, "model/excitation/number", "\"first\""},
          {1, 100, "model/excitation/point/x", "\"left\""},
          {1, 167, "model/output/destination/channel/number", "\"two\""}},
         [](auto& s, auto&) { EXPECT_EQ(s.net.resolution, DocumentSettings().net.resolution); }},
        {"text where a known name holds nothing", inRoot("<net><angle>3</angle></net>"),
         {{1, 21, "net/angle", "holds no setting"}}},
        {"another outermost element", "<mero3000><net><resolution/></net></mero3000>",
         {{1, 10, "", "not <mero3k>"}}},
        {"a long value is shortened", inRoot("<net><resolution>123456789012345678901234567890123456789012345678901234567890</resolution></net>"),
         {{1, 26, "net/resolution", "\"1234567890123456789012345678901234567890...\""}}},
        {"valid values, unknown attributes and the written empty blocks say nothing",
         inRoot("<net a=\"1\"><resolution>64</resolution></net><view><toolbar><active>1</active></toolbar>"
                "<statusbar><active>1</active></statusbar></view><model><excitation><mero3k>1</mero3k></excitation>"
                "<physics><triangular>7</triangular></physics></model>"),
         {}},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSettings settings;
        SimulationModel model;
        QBuffer buffer;
        buffer.setData(c.xml);
        buffer.open(QIODevice::ReadOnly);
        DocumentReader reader(settings, model);
        ASSERT_TRUE(reader.parse(buffer)) << reader.errorString().toStdString();
        const QList<DocumentWarning>& warnings = reader.warnings();
        ASSERT_EQ(warnings.size(), static_cast<qsizetype>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const auto& [line, column, path, reason] = c.expected[i];
            const DocumentWarning& w = warnings[static_cast<qsizetype>(i)];
            EXPECT_EQ(w.line, line) << i;
            EXPECT_EQ(w.column, column) << i;
            EXPECT_EQ(w.path, path) << i;
            EXPECT_TRUE(w.reason.contains(reason)) << w.reason.toStdString();
        }
        if (c.check)
            c.check(settings, model);
    }
}

TEST(DocumentReader, AWrittenDocumentReadsBackWithoutWarnings)
{
    DocumentSettings settings;
    SimulationModel model;
    model.excitationCount = 2;
    model.outputCount = 3;
    QBuffer buffer;
    QByteArray bytes;
    {
        QTextStream out(&bytes);
        writeDocument(out, settings, model);
    }
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DocumentSettings readSettings;
    SimulationModel readModel;
    DocumentReader reader(readSettings, readModel);
    ASSERT_TRUE(reader.parse(buffer));
    for (const DocumentWarning& w : reader.warnings())
        ADD_FAILURE() << w.line << ":" << w.column << " " << w.path.toStdString() << " " << w.reason.toStdString();
}

TEST(DocumentReader, WallModelAndAbsorptionCoefficients)
{
    const auto boundary = [](const char* body) {
        return QByteArray("<mero3k>\n<model>\n<boundary>\n") + body + "\n</boundary>\n</model>\n</mero3k>\n";
    };
    run({
        {"one coefficient for every band", boundary("<wallmodel>1</wallmodel><absorption><left>0.3</left><rim>0.95</rim></absorption>"), true,
         [](auto&, auto& m) {
             EXPECT_EQ(m.wallModel, 1);
             EXPECT_FALSE(m.absorptionLeft.banded);
             EXPECT_EQ(m.absorptionLeft.at(100.0), 0.3);
             EXPECT_EQ(m.absorptionLeft.at(4000.0), 0.3);
             EXPECT_EQ(m.absorptionRim.alpha[0], 0.95);
             EXPECT_TRUE(m.absorptionRight.rigid());
         }},
        {"six octave bands, any blanks between", boundary("<absorption><hypotenuse> 0.1 0.2\t0.3\n0.4  0.5 0.6 </hypotenuse></absorption>"), true,
         [](auto&, auto& m) {
             EXPECT_EQ(m.wallModel, 0);
             EXPECT_TRUE(m.absorptionHypotenuse.banded);
             const std::array<double, 6> bands{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
             EXPECT_EQ(m.absorptionHypotenuse.alpha, bands);
         }},
        {"another count of numbers is no value", boundary("<absorption><top>0.1 0.2</top><bottom>a lot</bottom></absorption>"), true,
         [](auto&, auto& m) { EXPECT_TRUE(m.absorptionTop.rigid()); EXPECT_TRUE(m.absorptionBottom.rigid()); }},
        {"a coefficient above 0.95", boundary("<absorption><left>0.96</left></absorption>"), false, {}},
        {"a negative band", boundary("<absorption><right>0.1 0.1 -0.1 0.1 0.1 0.1</right></absorption>"), false, {}},
        {"a wall model that does not exist", boundary("<wallmodel>2</wallmodel>"), false, {}},
        {"exact walls", boundary("<accuracy>1</accuracy>"), true, [](auto&, auto& m) { EXPECT_EQ(m.absorptionAccuracy, 1); }},
        {"an accuracy that does not exist", boundary("<accuracy>3</accuracy>"), false, {}},
    });

    // Refused where the value stands.
    DocumentSettings settings;
    SimulationModel model;
    const ReadResult refused = readInto(boundary("<absorption>\n<left>1.5</left></absorption>"), settings, model);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.line, 5);
    EXPECT_TRUE(refused.error.contains("0.95")) << refused.error.toStdString();
}

TEST(DocumentReader, AbsorbingWallsReadBackAsWritten)
{
    DocumentSettings settings;
    SimulationModel model;
    model.wallModel = WallModel::kAbsorption;
    model.absorptionLeft.setUniform(0.25);
    model.absorptionBottom.alpha = {0.02, 0.03, 0.05, 0.1, 0.2, 0.35};
    model.absorptionBottom.banded = true;
    model.absorptionRim.setUniform(0.6);
    model.absorptionAccuracy = AbsorptionAccuracy::kExact;
    QByteArray bytes;
    {
        QTextStream out(&bytes);
        writeDocument(out, settings, model);
    }
    DocumentSettings readSettings;
    SimulationModel readModel;
    const ReadResult result = readInto(bytes, readSettings, readModel);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(readModel.wallModel, model.wallModel);
    EXPECT_EQ(readModel.absorptionAccuracy, AbsorptionAccuracy::kExact);
    EXPECT_EQ(readModel.absorptionLeft, model.absorptionLeft);
    EXPECT_EQ(readModel.absorptionBottom, model.absorptionBottom);
    EXPECT_EQ(readModel.absorptionRim, model.absorptionRim);
    EXPECT_TRUE(readModel.absorptionTop.rigid());
    // Switched back to reflection factors, the coefficients stay in the file.
    model.wallModel = WallModel::kReflection;
    bytes.clear();
    {
        QTextStream out(&bytes);
        writeDocument(out, settings, model);
    }
    SimulationModel back;
    ASSERT_TRUE(readInto(bytes, readSettings, back).ok);
    EXPECT_EQ(back.wallModel, WallModel::kReflection);
    EXPECT_EQ(back.absorptionBottom, model.absorptionBottom);
}

TEST(DocumentReader, ColourModesLightAndRange)
{
    const auto colour = [](const char* body) {
        return QByteArray("<mero3k><net><color>") + body + "</color></net></mero3k>";
    };
    run({
        {"the height map", colour("<hsv>4</hsv>"), true,
         [](auto& s, auto&) {
             EXPECT_EQ(s.net.color.hsv, GradientMode::kHeightMap);
             EXPECT_EQ(s.net.color.shade, -1);
             EXPECT_TRUE(s.net.color.shadedBySlope());
         }},
        {"gradients are not lit unless asked", colour("<hsv>2</hsv>"), true,
         [](auto& s, auto&) { EXPECT_FALSE(s.net.color.shadedBySlope()); }},
        {"a gradient lit", colour("<hsv>3</hsv><shade>1</shade>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.color.shade, 1); EXPECT_TRUE(s.net.color.shadedBySlope()); }},
        {"the height map unlit", colour("<hsv>4</hsv><shade>0</shade>"), true,
         [](auto& s, auto&) { EXPECT_FALSE(s.net.color.shadedBySlope()); }},
        {"codes without a mode are kept", colour("<hsv>9</hsv>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.color.hsv, 9); EXPECT_FALSE(s.net.color.shadedBySlope()); }},
        {"a negative code is kept", colour("<hsv>-2</hsv>"), true,
         [](auto& s, auto&) { EXPECT_EQ(s.net.color.hsv, -2); }},
        {"a fixed range", colour("<range><fixed>1</fixed><value>0.05</value></range>"), true,
         [](auto& s, auto&) { EXPECT_TRUE(s.net.color.range.fixed); EXPECT_EQ(s.net.color.range.value, 0.05); }},
        {"text directly in the range stops", colour("<range>0.05</range>"), false, {}},
    });

    DocumentSettings settings;
    settings.net.color.hsv = 11;
    settings.net.color.shade = 1;
    settings.net.color.range = {true, 2.5};
    QByteArray bytes;
    {
        QTextStream out(&bytes);
        writeDocument(out, settings, SimulationModel());
    }
    DocumentSettings readSettings;
    SimulationModel readModel;
    ASSERT_TRUE(readInto(bytes, readSettings, readModel).ok);
    EXPECT_EQ(readSettings.net.color, settings.net.color);
}
