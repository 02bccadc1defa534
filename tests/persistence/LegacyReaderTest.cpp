/*
 * Exercises the reader of the older format directly, with no document object and no file.
 * readLegacy feeds text into fresh DocumentSettings and SimulationModel objects and returns the
 * success flag together with the reader's message and line. kFullModel fills every block once. The
 * other tests check the defaults kept for absent blocks, blocks cut off by the end of the text,
 * the limits on records and channels, and how long words are shortened in messages.
 */
#include "DocumentSettings.h"
#include "LegacyReader.h"
#include "SimulationModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The second output block repeats its opening <output> word, which the reader must skip; the first
// number of each general block is the record capacity.
const char* const kFullModel = R"(
old model file, words outside blocks are skipped
<netz> 64 7.5 0 10 20 30 1.5 0 0.25 0 65280 255 1 2 </netz>
<mero3K>
  <physics> 2 1 1 0 1  10000 0.001 3.5 0.02 4 3 0.3 </physics>
  <algorithm> 5000 2 40 50 9000 44100 3 2.5 </algorithm>
  <excitations>
    <general> 50 7 </general>
    <erregung>
      <general> 1 0 0 1 0 1 1 0.04 0 </general>
      <impuls> 2 20 5 -7.5 0 1 300 </impuls>
      <funktion> sounds/pluck.wav 1 2 0.0005 -2 </funktion>
      <generator> 1 220 0.5 0.25 12 </generator>
      <punkt> 1 2 3 0.5 </punkt>
    </erregung>
    <erregung>
      <punkt> 8 9 0 0 </punkt>
    </erregung>
  </excitations>
  <outputs>
    <general> 150 2 </general>
    <output>
      <parameters> 1 2 1 2.5 7.5 4 1.25 </parameters>
      <destination> stereo.wav 65542 -1 2 -1,1 </destination>
    </output>
    <output>
      <output>
      <parameters> 0 0 0 7 7 0 0 </parameters>
      <destination> stereo.wav 65538 0 1 -1 </destination>
    </output>
  </outputs>
  <boundary> 0.9 0.3 1 -0.5 0.7 </boundary>
</mero3K>
)";

struct Result {
    bool ok;
    QString error;
    qint64 line;
};

Result readLegacy(const QString& text, DocumentSettings& settings, SimulationModel& model)
{
    // A new reader for each call, so no error state carries over between reads.
    LegacyReader reader(text);
    const bool ok = reader.readDocument(settings, model);
    return {ok, reader.errorString(), reader.errorLine()};
}

} // namespace

TEST(LegacyReader, FullModelFileFillsSettingsModelExcitationsAndOutputs)
{
    DocumentSettings s;
    SimulationModel m;
    const Result r = readLegacy(QString::fromLatin1(kFullModel), s, m);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    EXPECT_EQ(s.net.resolution, 64);
    EXPECT_EQ(s.view.perspective, 7.5);
    EXPECT_FALSE(s.view.allframes);
    EXPECT_EQ(s.view.angle.x, 10.0);
    EXPECT_EQ(s.view.angle.y, 20.0);
    EXPECT_EQ(s.view.angle.z, 30.0);
    EXPECT_EQ(s.view.magnification, 1.5);
    EXPECT_EQ(s.net.color.gradient, 0);
    EXPECT_EQ(s.net.color.gradientdepth, 0.25);
    EXPECT_EQ(s.net.color.hsv, 0);
    EXPECT_EQ(s.net.color.value, 65280u);
    EXPECT_EQ(s.view.background.color, 255u);
    EXPECT_EQ(s.view.lines.format, 1);
    EXPECT_EQ(s.view.lines.thickness, 2);

    EXPECT_EQ(m.shape, 2);
    EXPECT_TRUE(m.waveActive);
    EXPECT_TRUE(m.dispersionActive);
    EXPECT_FALSE(m.damping1Active);
    EXPECT_TRUE(m.damping3Active);
    EXPECT_EQ(m.wave, 10000.0);
    EXPECT_EQ(m.dispersion, 0.001);
    EXPECT_EQ(m.damping1, 3.5);
    EXPECT_EQ(m.damping3, 0.02);
    EXPECT_EQ(m.sizeX, 4.0);
    EXPECT_EQ(m.sizeY, 3.0);
    EXPECT_EQ(m.radius, 0.3);
    EXPECT_EQ(m.maxHarmonics, 5000);
    EXPECT_EQ(m.harmonicsChoice, 2);
    EXPECT_EQ(m.maxOrderX, 40);
    EXPECT_EQ(m.maxOrderY, 50);
    // None of the eight algorithm values sets the minimum order in x, so it is expected to stay 0.
    EXPECT_EQ(m.minOrderX, 0);
    EXPECT_EQ(m.cutoffFrequency, 9000.0);
    EXPECT_EQ(m.sampleRate, 44100.0);
    EXPECT_EQ(m.downsample, 3);
    EXPECT_EQ(m.amplification, 2.5);
    EXPECT_EQ(m.reflectionLeft, 0.9);
    EXPECT_EQ(m.reflectionRight, 0.3);
    EXPECT_EQ(m.reflectionTop, 1.0);
    EXPECT_EQ(m.reflectionBottom, -0.5);
    EXPECT_EQ(m.adjust, 0.7);

    // The count is the number of blocks, not the 7 of the general block.
    EXPECT_EQ(m.excitationCount, 2);
    const Excitation& e = m.excitations[0];
    EXPECT_TRUE(e.point);
    EXPECT_FALSE(e.circ);
    EXPECT_FALSE(e.area);
    EXPECT_TRUE(e.initial);
    EXPECT_FALSE(e.impulse);
    EXPECT_TRUE(e.generator);
    EXPECT_TRUE(e.file);
    EXPECT_EQ(e.circRadius, 0.04);
    EXPECT_EQ(e.circType, 0);
    EXPECT_EQ(e.impulseForm, 2);
    EXPECT_EQ(e.impulseLength, 20);
    EXPECT_EQ(e.impulseDelay, 5);
    EXPECT_EQ(e.impulseAmplitude, -7.5);
    EXPECT_FALSE(e.normalize);
    EXPECT_TRUE(e.trainActive);
    EXPECT_EQ(e.trainLength, 300);
    EXPECT_EQ(e.fileName, "sounds/pluck.wav");
    EXPECT_EQ(e.channel, 1);
    EXPECT_EQ(e.samplePeriodType, 2);
    EXPECT_EQ(e.filePeriod, 0.0005);
    EXPECT_EQ(e.fileAmplification, -2.0);
    EXPECT_EQ(e.generatorForm, 1);
    EXPECT_EQ(e.frequency, 220.0);
    EXPECT_EQ(e.generatorAmplitude, 0.5);
    EXPECT_EQ(e.generatorPhase, 0.25);
    EXPECT_EQ(e.generatorDelay, 12.0);
    EXPECT_EQ(e.x, 1.0);
    EXPECT_EQ(e.y, 2.0);
    EXPECT_EQ(e.radius, 3.0);
    EXPECT_EQ(e.phase, 0.5);
    // A block without <impuls> keeps the impulse defaults.
    const Excitation& second = m.excitations[1];
    EXPECT_EQ(second.x, 8.0);
    // impulseForm 3 and amplitude -13 are the values a block without <impuls> keeps.
    EXPECT_EQ(second.impulseForm, 3);
    EXPECT_EQ(second.impulseAmplitude, -13.0);
    EXPECT_TRUE(second.impulse);

    EXPECT_EQ(m.outputCount, 2);
    const OutputPoint& o = m.outputs[0];
    EXPECT_EQ(o.normalize, 1);
    EXPECT_EQ(o.physics, 2);
    EXPECT_EQ(o.destination, 1);
    EXPECT_EQ(o.x, 2.5);
    EXPECT_EQ(o.y, 7.5);
    EXPECT_EQ(o.radius, 4.0);
    EXPECT_EQ(o.phase, 1.25);
    EXPECT_EQ(o.fileName, "stereo.wav");
    // The file gives the format in decimal: 65542 is 65536 + 6, which is 0x10006.
    EXPECT_EQ(o.format, 0x10006);
    EXPECT_EQ(o.output, -1);
    EXPECT_EQ(o.channelCount, 2);
    // Checked first so that the channel indexing below cannot reach past the list.
    ASSERT_GE(o.channels.size(), 2u);
    EXPECT_EQ(o.channels[0], -1);
    // The destination line "-1 2 -1,1" gives output -1, a channel count of 2, and the comma list
    // split into channels -1 and 1.
    EXPECT_EQ(o.channels[1], 1);
    EXPECT_EQ(m.outputs[1].destination, 0);
    EXPECT_EQ(m.outputs[1].output, 0);
}

TEST(LegacyReader, SettingsOnlyFileLeavesTheModelAtItsDefaults)
{
    DocumentSettings s;
    SimulationModel m;
    // Of the fourteen <netz> values, only the resolution 32 and the magnification 2 differ from
    // the defaults.
    ASSERT_TRUE(readLegacy("<netz> 32 6.1 1 0 0 0 2 1 0.4 1 255 0 0 0 </netz>", s, m).ok);
    DocumentSettings expected;
    expected.net.resolution = 32;
    expected.view.magnification = 2;
    EXPECT_EQ(s, expected);
    EXPECT_EQ(m.shape, 1);
    // With no model block, the model keeps its defaults: one excitation, no outputs and a 22050
    // sample rate.
    EXPECT_EQ(m.excitationCount, 1);
    EXPECT_EQ(m.outputCount, 0);
    EXPECT_EQ(m.sampleRate, 22050.0);
}

TEST(LegacyReader, BlocksEndingWithoutTheirClosingWord)
{
    // Blocks inside <mero3K> may end with the text, but a fixed-length block, <netz>, or a block
    // closed by the wrong word fails; check runs after the read either way.
    const struct {
        const char* name;
        const char* text;
        bool ok;
        std::function<void(const DocumentSettings&, const SimulationModel&)> check;
    } cases[] = {
        {"model block without </mero3K>", "<mero3K> <physics> 3 1 0 0 0 1 2 3 4 5 6 7 </physics>", true,
         [](auto&, auto& m) { EXPECT_EQ(m.shape, 3); EXPECT_EQ(m.radius, 7.0); }},
        {"excitation and output blocks cut off by the end", "<mero3K> <excitations> <erregung> <punkt> 1 2 3 4 </punkt>", true,
         [](auto&, auto& m) { EXPECT_EQ(m.excitationCount, 1); EXPECT_EQ(m.excitations[0].x, 1.0); }},
        {"wrong closing word of physics", "<mero3K> <physics> 3 1 0 0 0 1 2 3 4 5 6 7 <algorithm>", false, {}},
        {"fixed block cut off by the end", "<mero3K> <boundary> 1 1 1", false, {}},
        {"settings block without </netz>", "<netz> 32 6.1 1 0 0 0 2 1 0.4 1 255 0 0 0 <mero3K>", false, {}},
        {"a value that is no number", "<mero3K> <boundary> 1 x 1 1 0.5 </boundary> </mero3K>", false, {}},
        {"a file name with a blank puts the words out of step",
         "<mero3K> <excitations> <erregung> <funktion> my sound.wav 0 0 0.001 1 </funktion> </erregung> </excitations> </mero3K>", false, {}},
        {"excitation general block without its closing word", "<mero3K> <excitations> <general> 50 1 <erregung>", false, {}},
        {"output destination without its closing word", "<mero3K> <outputs> <output> <destination> a.wav 65538 -1 1 -1 </output>", false, {}},
        {"a repeated opening word inside a block is ignored", "<mero3K> <mero3K> <excitations> <erregung> <erregung> <punkt> 1 1 1 1 </punkt> </erregung> </excitations> </mero3K>", true,
         [](auto&, auto& m) { EXPECT_EQ(m.excitationCount, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSettings s;
        SimulationModel m;
        const Result r = readLegacy(QString::fromLatin1(c.text), s, m);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(r.error.isEmpty());
            EXPECT_EQ(r.line, 1);
        }
        if (c.check)
            c.check(s, m);
    }
}

TEST(LegacyReader, RecordsAndChannelsNeverReachPastTheirRoom)
{
    // For example, the word excitation with n of 2 gives "<mero3K> <excitations> " followed by
    // body twice and then " </excitations> </mero3K>".
    const auto blocks = [](const char* word, const char* body, int n) {
        QString text = QStringLiteral("<mero3K> <%1s> ").arg(QLatin1String(word));
        for (int i = 0; i < n; ++i)
            text += QLatin1String(body);
        return text + QStringLiteral(" </%1s> </mero3K>").arg(QLatin1String(word));
    };
    {
        DocumentSettings s;
        SimulationModel m;
        // Fifty records fit the default capacity.
        EXPECT_TRUE(readLegacy(blocks("excitation", "<erregung> </erregung> ", 50), s, m).ok);
        EXPECT_EQ(m.excitationCount, 50);
    }
    {
        DocumentSettings s;
        SimulationModel m;
        // The fifty-first record is refused, and the message names the limit of 50.
        const Result r = readLegacy(blocks("excitation", "<erregung> </erregung> ", 51), s, m);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("50")) << r.error.toStdString();
    }
    {
        DocumentSettings s;
        SimulationModel m;
        // The output limit is 150, so a 151st record fails.
        EXPECT_FALSE(readLegacy(blocks("output", "<output> </output> ", 151), s, m).ok);
    }
    {
        // A smaller capacity given in the file is the limit.
        DocumentSettings s;
        SimulationModel m;
        // The general block lowers the capacity to 1, so a second erregung block is refused.
        EXPECT_FALSE(readLegacy("<mero3K> <excitations> <general> 1 1 </general> <erregung> </erregung> <erregung> </erregung> </excitations>", s, m).ok);
    }
    {
        DocumentSettings s;
        SimulationModel m;
        // A capacity of 5000 is lowered to 50 and one of -3 is raised to 0.
        ASSERT_TRUE(readLegacy("<mero3K> <excitations> <general> 5000 1 </general> </excitations> <outputs> <general> -3 0 </general> </outputs>", s, m).ok);
        EXPECT_EQ(m.excitationCapacity, 50);
        EXPECT_EQ(m.outputCapacity, 0);
    }
    {
        DocumentSettings s;
        SimulationModel m;
        // A channel count of 100000 is lowered to 150; only three channels are listed, so every
        // later entry stays 0.
        ASSERT_TRUE(readLegacy("<mero3K> <outputs> <output> <destination> a.wav 65538 -1 100000 1,2,3 </destination> </output> </outputs>", s, m).ok);
        EXPECT_EQ(m.outputs[0].channelCount, 150);
        EXPECT_EQ(m.outputs[0].channels[2], 3);
        EXPECT_EQ(m.outputs[0].channels[3], 0);
    }
}

TEST(LegacyReader, LongWordsAreCutShortInMessages)
{
    DocumentSettings s;
    SimulationModel m;
    const QString word(100000, u'x');
    const Result r = readLegacy("<netz> " + word + " </netz>", s, m);
    ASSERT_FALSE(r.ok);
    // Only the first 40 characters of the bad word are quoted, followed by "...".
    EXPECT_EQ(r.error, "\"" + QString(40, u'x') + "...\" is not an integer");
    // After the fourteen values the reader expects </netz> and instead finds the long word, which
    // is shortened the same way.
    const Result closing = readLegacy("<netz> 32 6.1 1 0 0 0 2 1 0.4 1 255 0 0 0 " + word, s, m);
    EXPECT_EQ(closing.error, "\"</netz>\" was expected but \"" + QString(40, u'x') + "...\" was found");
}
