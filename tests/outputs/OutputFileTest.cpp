/*
 * Checks how an OutputPoint writes its WAV file. open takes a buffer length and a sample period,
 * and putSample, or OutputTable::step with one value per output, fills the buffer. Each full block
 * is written at once, and the rest goes out on close, destruction, assignment, move or reopening.
 * A joined output has no file of its own and becomes a channel of its owner's file through
 * addChannel. Each channel is scaled once for the whole file, and the fixture fails any test that
 * leaves an error message.
 */
#include "OutputFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The simulation rate of most tests; its reciprocal is passed as the sample period.
constexpr double rate = 22050.0;

// A sine whose amplitude grows by 1% a sample, so the peak comes late and lies in the last blocks.
// For example, ramp(3) is 0, 1.01 × sin 0.3 and 1.02 × sin 0.6, each times scale.
std::vector<double> ramp(int count, double scale = 1.0)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(scale * std::sin(0.3 * i) * (1.0 + 0.01 * i));
    return values;
}

// Largest absolute value, so a negative peak counts as much as a positive one; 0 for an empty or
// silent list.
double peakOf(const std::vector<double>& values)
{
    double peak = 0.0;
    for (const double v : values)
        peak = std::max(peak, std::abs(v));
    return peak;
}

// Stops the test if the lengths differ, then compares frame by frame and names each frame that is
// out of tolerance.
void expectValues(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "frame " << i;
}

class OutputFile : public ::testing::Test {
protected:
    ScriptedInteraction user;
    TemporaryDirectory directory;

    // Every test must end without error messages. gtest evaluates the streamed front() only when
    // the check fails, so an empty list is never read.
    void TearDown() override { EXPECT_TRUE(user.errors.empty()) << user.errors.front(); }
};

} // namespace

TEST_F(OutputFile, DefaultOutputWritesMonoSixteenBitAtTheSimulationRate)
{
    struct Case {
        double samplePeriod;
        int fileRate;
    };
    // The file rate comes from the period: 22050.4 frames a second gives 22050, 22050.6 gives
    // 22051 and 8000.5 gives 8000.
    const Case cases[] = {
        {1.0 / 22050, 22050},
        {1.0 / 22050.4, 22050},
        {1.0 / 22050.6, 22051},
        {1.0 / 44100, 44100},
        {1.0 / 8000.5, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileRate);
        OutputPoint output;
        output.fileName = directory.file("default.wav");
        // A 100-sample buffer with 250 samples: two blocks are written while filling, and 50
        // samples remain for close.
        ASSERT_EQ(output.open(100, c.samplePeriod), 0);
        for (const double v : ramp(250))
            output.putSample(v);
        output.close();
        const WrittenFile written = readWritten(output.fileName);
        ASSERT_TRUE(written.opened);
        EXPECT_EQ(written.info.sampleRate, c.fileRate);
        EXPECT_EQ(written.info.channels, 1);
        EXPECT_EQ(written.info.format, wav16);
        EXPECT_EQ(written.info.frames, 250);
        EXPECT_TRUE(soxiAccepts(output.fileName));
    }
}

TEST_F(OutputFile, EverySampleTypeIsWrittenAsAValidWaveFile)
{
    struct Case {
        const char* name;
        int format;
        int writtenFormat;
        double tolerance;
    };
    // 8-bit WAV is unsigned by the format, so wav8 reads back as wavUnsigned8 while the output
    // keeps its own code. Each tolerance follows its type's resolution.
    const Case cases[] = {
        {"8 bit, written unsigned", wav8, wavUnsigned8, 1.0 / 64},
        {"16 bit", wav16, wav16, 1.0 / 16384},
        {"24 bit", wav24, wav24, 1e-6},
        {"32 bit", wav32, wav32, 1e-8},
        {"32 bit float", wavFloat, wavFloat, 1e-7},
        {"64 bit float", wavDouble, wavDouble, 1e-15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputPoint output;
        output.fileName = directory.file(std::string("format") + std::to_string(c.format) + ".wav");
        output.format = c.format;
        // normalize 0 scales every sample by the constant 0.7, hence the expected 0.7 × v.
        output.normalize = 0;
        ASSERT_EQ(output.open(64, 1.0 / rate), 0);
        EXPECT_EQ(output.format, c.format) << "the stored code is kept";
        const std::vector<double> values = ramp(150, 0.5);
        for (const double v : values)
            output.putSample(v);
        output.close();

        const WrittenFile written = readWritten(output.fileName);
        ASSERT_TRUE(written.opened);
        EXPECT_EQ(written.info.format, c.writtenFormat);
        std::vector<double> expected;
        for (const double v : values)
            expected.push_back(0.7 * v);
        expectValues(written.channel(0), expected, c.tolerance);
        EXPECT_TRUE(soxiAccepts(output.fileName));
    }
}

TEST_F(OutputFile, IntegerSamplesBeyondFullScaleAreClippedAndCountedFloatsKeptAsTheyAre)
{
    struct Case {
        int format;
        std::vector<double> expected; // 0.7 × {3, -3, 0.5, 100, 1/0.7, -1.5/0.7}
        long long clipped;
        double tolerance;
    };
    // Integer types clip at ±1 after scaling. 2.1, -2.1, 70 and -1.5 are clipped, four in all,
    // while 0.7 × (1/0.7) is exactly full scale and not counted. Float types keep the scaled
    // values.
    const Case cases[] = {
        {wav8, {1.0, -1.0, 0.35, 1.0, 1.0, -1.0}, 4, 1.0 / 64},
        {wav16, {1.0, -1.0, 0.35, 1.0, 1.0, -1.0}, 4, 1.0 / 16384},
        {wav24, {1.0, -1.0, 0.35, 1.0, 1.0, -1.0}, 4, 1e-6},
        {wav32, {1.0, -1.0, 0.35, 1.0, 1.0, -1.0}, 4, 1e-8},
        {wavFloat, {2.1, -2.1, 0.35, 70.0, 1.0, -1.5}, 0, 1e-6},
        {wavDouble, {2.1, -2.1, 0.35, 70.0, 1.0, -1.5}, 0, 1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        OutputPoint output;
        output.fileName = directory.file("loud.wav");
        output.format = c.format;
        output.normalize = 0;
        // A count left from an earlier run does not carry over.
        output.clippedSamples = 99;
        ASSERT_EQ(output.open(4, 1.0 / rate), 0);
        EXPECT_EQ(output.clippedSamples, 0);
        for (const double v : {3.0, -3.0, 0.5, 100.0, 1.0 / 0.7, -1.5 / 0.7})
            output.putSample(v);
        output.close();
        EXPECT_EQ(output.clippedSamples, c.clipped);
        // Clipped at full scale, never wrapped round to the other sign.
        expectValues(readWritten(output.fileName).channel(0), c.expected, c.tolerance);
    }

    // In a shared file each output counts its own clipped samples.
    OutputTable table(2);
    table[0].fileName = directory.file("loud-shared.wav");
    table[0].addChannel(1, -1);
    table[1].destination = 0;
    table[1].output = 0;
    for (int i = 0; i < 2; ++i)
        table[i].normalize = 0;
    // A buffer of 3 and five steps: one block is written while stepping, and two frames are
    // written at close.
    ASSERT_EQ(table.open(3, 1.0 / rate), 0);
    for (const double v : {0.5, 2.0, 3.0, -0.5, -2.0})
        table.step({v, -0.5 * v});
    table.close();
    EXPECT_EQ(table[0].clippedSamples, 3);
    EXPECT_EQ(table[1].clippedSamples, 1);
}

TEST_F(OutputFile, SoxiReadsWhatIsWritten)
{
    if (!soxiAvailable())
        GTEST_SKIP() << "soxi is not installed";
    OutputTable table(3);
    table[0].fileName = directory.file("three channels.wav");
    table[0].format = wav8;
    table[0].addChannel(1, -1);
    // Position 0 puts output 2 before the owner's own channel, while output 1 was appended after
    // it.
    table[0].addChannel(2, 0);
    for (const int i : {1, 2}) {
        table[i].destination = 0;
        table[i].output = 0;
    }
    ASSERT_EQ(table.open(32, 1.0 / rate), 0);
    for (const double v : ramp(100))
        table.step({v, -v, 0.5 * v});
    table.close();
    EXPECT_TRUE(soxiAccepts(table[0].fileName));
    // soxi -c prints the channel count, and grep -x accepts only a line that is exactly 3.
    const std::string command = "soxi -c '" + table[0].fileName + "' | grep -qx 3";
    EXPECT_EQ(std::system(command.c_str()), 0) << "soxi sees three channels";
}

TEST_F(OutputFile, NormalisationScalesTheFileByItsKind)
{
    struct Case {
        const char* name;
        int normalize;
        std::vector<double> values;
        std::function<double(const std::vector<double>&)> scale;
    };
    // Kinds 0, 1 and 2 scale by a constant, by the output's own peak and by the file's peak. An
    // own peak of 2.0 gives 0.7 / 2 = 0.35, and -4 gives 0.175. Silence and an unknown kind give a
    // scale of 0.
    const Case cases[] = {
        {"none: constant 0.7", 0, {0.5, -2.0, 1.0, 0.25}, [](const std::vector<double>&) { return 0.7; }},
        {"own peak 2.0 becomes 0.7", 1, {0.5, 2.0, -1.0, 0.25}, [](const std::vector<double>&) { return 0.35; }},
        {"own negative peak", 1, {-4.0, 1.0, 3.0}, [](const std::vector<double>& v) { return 0.7 / peakOf(v); }},
        {"global, alone in its file", 2, {0.1, -0.2, 0.05}, [](const std::vector<double>& v) { return 0.7 / peakOf(v); }},
        {"own peak in the last block", 1, {0.1, 0.2, -0.3, 0.1, 1.0}, [](const std::vector<double>& v) { return 0.7 / peakOf(v); }},
        {"global peak in the last block", 2, {0.1, 0.2, -0.3, 0.1, -2.0}, [](const std::vector<double>& v) { return 0.7 / peakOf(v); }},
        {"own peak, silence", 1, {0.0, 0.0, 0.0}, [](const std::vector<double>&) { return 0.0; }},
        {"unknown kind", 5, {1.0, 2.0}, [](const std::vector<double>&) { return 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputPoint output;
        output.fileName = directory.file("normalised.wav");
        output.format = wavDouble;
        output.normalize = c.normalize;
        // A buffer of 2 writes blocks before the peak is seen, yet the whole file must take the
        // one factor found at the end.
        ASSERT_EQ(output.open(2, 1.0 / rate), 0);
        for (const double v : c.values)
            output.putSample(v);
        output.close();
        // One scale for the whole file, from the peak of the whole recording.
        std::vector<double> expected;
        for (const double v : c.values)
            expected.push_back(c.scale(c.values) * v);
        expectValues(readWritten(output.fileName).channel(0), expected, 1e-12);
    }
}

TEST_F(OutputFile, JoinedOutputsAreChannelsOfTheOwnersFile)
{
    struct Case {
        const char* name;
        int owner;
        bool joinedLeft;
    };
    const Case cases[] = {
        {"owner first, own signal left", 0, false},
        {"owner first, joined output left", 0, true},
        {"owner second, own signal left", 1, false},
        {"owner second, joined output left", 1, true},
    };
    // 8-frame blocks with 27 samples: three full blocks while stepping and three frames at close.
    constexpr int block = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The joined output is whichever of the two is not the owner.
        const int joined = 1 - c.owner;
        OutputTable table(2);
        table[c.owner].fileName = directory.file("shared.wav");
        table[c.owner].format = wavDouble;
        // Position 0 makes the joined output the first channel, while -1 appends it after the
        // owner's own.
        table[c.owner].addChannel(joined, c.joinedLeft ? 0 : -1);
        table[joined].destination = 0;
        table[joined].output = c.owner;
        ASSERT_EQ(table.open(block, 1.0 / rate), 0);

        std::vector<double> ownValues = ramp(3 * block + 3, 1.0);
        // The joined signal is three times louder and of opposite sign, so its peak sets the
        // shared scale.
        std::vector<double> joinedValues = ramp(3 * block + 3, -3.0);
        std::vector<double> values(2);
        for (size_t t = 0; t < ownValues.size(); ++t) {
            values[static_cast<size_t>(c.owner)] = ownValues[t];
            values[static_cast<size_t>(joined)] = joinedValues[t];
            table.step(values);
            // After every eighth step both buffers are empty: the shared block is written as soon
            // as both outputs have filled it.
            if ((t + 1) % block == 0) {
                EXPECT_EQ(table[0].bufferCount, 0) << "a full block of both outputs is written, step " << t;
                EXPECT_EQ(table[1].bufferCount, 0) << "a full block of both outputs is written, step " << t;
            }
        }
        table.close();

        const WrittenFile written = readWritten(table[c.owner].fileName);
        ASSERT_TRUE(written.opened);
        ASSERT_EQ(written.info.channels, 2);
        ASSERT_EQ(written.info.frames, static_cast<int64_t>(ownValues.size()));
        // Global normalisation: both channels share the peak of the whole
        // file, though the blocks were written before it was reached.
        const double peak = std::max(peakOf(ownValues), peakOf(joinedValues));
        std::vector<double> expectedOwn;
        std::vector<double> expectedJoined;
        for (size_t i = 0; i < ownValues.size(); ++i) {
            expectedOwn.push_back(0.7 / peak * ownValues[i]);
            expectedJoined.push_back(0.7 / peak * joinedValues[i]);
        }
        expectValues(written.channel(c.joinedLeft ? 1 : 0), expectedOwn, 1e-12);
        expectValues(written.channel(c.joinedLeft ? 0 : 1), expectedJoined, 1e-12);
    }
}

TEST_F(OutputFile, EachChannelKeepsItsOwnNormalisation)
{
    OutputTable table(2);
    table[0].fileName = directory.file("mixed.wav");
    table[0].format = wavDouble;
    table[0].normalize = 1;
    table[0].addChannel(1, -1);
    table[1].destination = 0;
    table[1].output = 0;
    table[1].normalize = 0;
    ASSERT_EQ(table.open(100, 1.0 / rate), 0);
    table.step({2.0, 0.5});
    table.step({-1.0, -0.25});
    table.close();
    const WrittenFile written = readWritten(table[0].fileName);
    // The owner is scaled by its own peak 2.0, a factor of 0.35, so 2 gives 0.7 and -1 gives
    // -0.35. The joined channel keeps the fixed 0.7, so 0.5 gives 0.35 and -0.25 gives -0.175.
    expectValues(written.channel(0), {0.7, -0.35}, 1e-12);
    expectValues(written.channel(1), {0.35, -0.175}, 1e-12);
}

TEST_F(OutputFile, VelocityIsTheRunningIntegralOneSampleLate)
{
    // physics 1 and 2 both make the output write the integral of what it is given.
    for (const int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        OutputPoint output;
        output.fileName = directory.file("velocity.wav");
        output.format = wavDouble;
        output.normalize = 0;
        output.physics = physics;
        const double period = 1.0 / 100;
        // A 3-sample buffer makes the integral carry across block boundaries.
        ASSERT_EQ(output.open(3, period), 0);
        const std::vector<double> derivative = {1.0, 2.0, 3.0, -4.0, 0.5, 7.0, 1.0};
        for (const double v : derivative)
            output.putSample(v);
        output.close();

        std::vector<double> expected;
        double integral = 0.0;
        for (const double v : derivative) {
            // Each written value is 0.7 times the sum of period × the earlier samples, leaving out
            // the current one. With period 0.01 and inputs 1, 2 and 3, the file holds 0, 0.007 and
            // 0.021.
            expected.push_back(0.7 * integral);
            integral += period * v;
        }
        const WrittenFile written = readWritten(output.fileName);
        EXPECT_EQ(written.info.sampleRate, 100);
        EXPECT_EQ(written.at(0, 0), 0.0) << "the first sample of a velocity is 0";
        expectValues(written.channel(0), expected, 1e-12);
    }
}

TEST_F(OutputFile, NothingBufferedIsLostWhicheverWayTheFileIsClosed)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<OutputPoint>&)> finish;
    };
    // Every way an open output can stop being this file must first write what is buffered. The
    // ways are close, destruction, overwritten settings, assignment, moving into another output
    // that is then destroyed, and reopening under a new name.
    const Case cases[] = {
        {"close", [](std::unique_ptr<OutputPoint>& o) { o->close(); }},
        {"destructor", [](std::unique_ptr<OutputPoint>& o) { o.reset(); }},
        {"copy of other settings", [](std::unique_ptr<OutputPoint>& o) { o->copyFrom(OutputPoint()); }},
        {"assignment", [](std::unique_ptr<OutputPoint>& o) { *o = OutputPoint(); }},
        {"move assignment", [](std::unique_ptr<OutputPoint>& o) { OutputPoint other; *o = std::move(other); }},
        {"moved elsewhere, then destroyed", [](std::unique_ptr<OutputPoint>& o) { OutputPoint other(std::move(*o)); }},
        {"open for a new run", [](std::unique_ptr<OutputPoint>& o) {
             // Reopening under another name must finish the old file first; the new one is closed
             // at once.
             o->fileName += ".next.wav";
             o->open(8, 1.0 / rate);
             o->close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.file("complete.wav");
        auto output = std::make_unique<OutputPoint>();
        output->fileName = path;
        output->format = wavDouble;
        output->normalize = 0;
        ASSERT_EQ(output->open(8, 1.0 / rate), 0);
        const std::vector<double> values = ramp(21); // two blocks written, five buffered
        for (const double v : values)
            output->putSample(v);
        c.finish(output);

        std::vector<double> expected;
        for (const double v : values)
            expected.push_back(0.7 * v);
        expectValues(readWritten(path).channel(0), expected, 1e-12);
        EXPECT_TRUE(soxiAccepts(path));
    }
}

TEST_F(OutputFile, SharedFileIsCompleteWhicheverOutputClosesFirst)
{
    struct Case {
        const char* name;
        std::vector<int> closeOrder;
    };
    // The orders close the owner first, last and in the middle, and the file must hold all 19
    // frames each time.
    const Case cases[] = {
        {"owner first", {0, 1, 2}},
        {"joined outputs first", {2, 1, 0}},
        {"owner in the middle", {1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputTable table(3);
        table[0].fileName = directory.file("shared-close.wav");
        table[0].format = wavDouble;
        table[0].addChannel(1, -1);
        table[0].addChannel(2, -1);
        for (const int i : {1, 2}) {
            table[i].destination = 0;
            table[i].output = 0;
        }
        for (int i = 0; i < 3; ++i)
            table[i].normalize = 0;
        // 8-frame blocks with 19 samples: two blocks are written while stepping, and three frames
        // are left when the first close comes.
        ASSERT_EQ(table.open(8, 1.0 / rate), 0);
        const std::vector<double> values = ramp(19);
        for (const double v : values)
            table.step({v, 2 * v, -v});
        for (const int i : c.closeOrder)
            table[i].close();

        const WrittenFile written = readWritten(table[0].fileName);
        ASSERT_EQ(written.info.frames, 19);
        for (int i = 0; i < 19; ++i) {
            EXPECT_NEAR(written.at(i, 0), 0.7 * values[static_cast<size_t>(i)], 1e-12) << i;
            EXPECT_NEAR(written.at(i, 1), 1.4 * values[static_cast<size_t>(i)], 1e-12) << i;
            EXPECT_NEAR(written.at(i, 2), -0.7 * values[static_cast<size_t>(i)], 1e-12) << i;
        }
    }
}

TEST_F(OutputFile, OwnerDestroyedAloneWritesItsOwnSignalAndSilenceForTheOthers)
{
    const std::string path = directory.file("owner-only.wav");
    const std::vector<double> values = ramp(13); // one block of 8 written, five buffered
    {
        // The joined output comes first in the array, so it is destroyed
        // before its owner: the owner must not read it any more.
        OutputTable table(2);
        // Output 1 owns the file and appends output 0; the owner is fed v and the joined output
        // -v.
        table[1].fileName = path;
        table[1].format = wavDouble;
        table[1].normalize = 0;
        table[1].addChannel(0, -1);
        table[0].destination = 0;
        table[0].output = 1;
        table[0].normalize = 0;
        ASSERT_EQ(table.open(8, 1.0 / rate), 0);
        for (const double v : values)
            table.step({-v, v});
    }
    const WrittenFile written = readWritten(path);
    ASSERT_EQ(written.info.frames, 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_NEAR(written.at(i, 0), 0.7 * values[static_cast<size_t>(i)], 1e-12) << i;
        // The joined output's first 8 frames went out with the block. Its 5 buffered ones are gone
        // when it is destroyed first, so they come out silent.
        EXPECT_NEAR(written.at(i, 1), i < 8 ? -0.7 * values[static_cast<size_t>(i)] : 0.0, 1e-12) << i;
    }
}

TEST_F(OutputFile, SourcesWithFewerSamplesAreSilentAtTheEnd)
{
    struct Case {
        const char* name;
        int ownerSamples;
        int joinedSamples;
    };
    const Case cases[] = {
        {"joined output behind", 5, 3},
        {"owner behind", 2, 6},
        {"joined output without samples", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputTable table(2);
        table[0].fileName = directory.file("uneven.wav");
        table[0].format = wavDouble;
        table[0].addChannel(1, -1);
        table[1].destination = 0;
        table[1].output = 0;
        for (int i = 0; i < 2; ++i)
            table[i].normalize = 0;
        // A 16-sample buffer never fills, so everything is written at close. The file is as long
        // as the longer source, with the shorter one padded with zeros.
        ASSERT_EQ(table.open(16, 1.0 / rate), 0);
        for (int i = 0; i < c.ownerSamples; ++i)
            table[0].putSample(1.0 + i);
        for (int i = 0; i < c.joinedSamples; ++i)
            table[1].putSample(-1.0 - i);
        table.close();

        const WrittenFile written = readWritten(table[0].fileName);
        const int frames = std::max(c.ownerSamples, c.joinedSamples);
        ASSERT_EQ(written.info.frames, frames);
        for (int i = 0; i < frames; ++i) {
            EXPECT_NEAR(written.at(i, 0), i < c.ownerSamples ? 0.7 * (1.0 + i) : 0.0, 1e-12) << i;
            EXPECT_NEAR(written.at(i, 1), i < c.joinedSamples ? 0.7 * (-1.0 - i) : 0.0, 1e-12) << i;
        }
        EXPECT_EQ(table[0].bufferCount, 0);
        EXPECT_EQ(table[1].bufferCount, 0);
    }
}

TEST_F(OutputFile, SamplesBeyondAWrittenBlockKeepTheirOrder)
{
    // A source with the longer buffer is ahead when the owner's block is written.
    OutputTable table(2);
    table[0].fileName = directory.file("ahead.wav");
    table[0].format = wavDouble;
    table[0].addChannel(1, -1);
    table[1].destination = 0;
    table[1].output = 0;
    for (int i = 0; i < 2; ++i)
        table[i].normalize = 0;
    // The owner's block is 4 samples and the joined output's is 8, so the owner fills first.
    ASSERT_EQ(table[0].open(4, 1.0 / rate), 0);
    ASSERT_EQ(table[1].open(8, 1.0 / rate), 0);
    for (int i = 0; i < 6; ++i)
        table[1].putSample(-1.0 - i);
    for (int i = 0; i < 4; ++i)
        table[0].putSample(1.0 + i);
    // When the owner's 4th sample fills its block, frames 0 to 3 of both channels are written, and
    // the joined output keeps its last two, -5 and -6.
    EXPECT_EQ(table[1].bufferCount, 2) << "the owner's full block is written";
    table.close();

    const WrittenFile written = readWritten(table[0].fileName);
    ASSERT_EQ(written.info.frames, 6);
    for (int i = 0; i < 6; ++i) {
        // Frames 4 and 5 come from the joined output's leftovers in order; the owner has none, so
        // its channel is silent there.
        EXPECT_NEAR(written.at(i, 0), i < 4 ? 0.7 * (1.0 + i) : 0.0, 1e-12) << i;
        EXPECT_NEAR(written.at(i, 1), 0.7 * (-1.0 - i), 1e-12) << i;
    }
}

TEST_F(OutputFile, NonFiniteSamplesAreWrittenAsSilence)
{
    OutputPoint output;
    output.fileName = directory.file("nonfinite.wav");
    output.format = wavDouble;
    output.normalize = 0;
    ASSERT_EQ(output.open(4, 1.0 / rate), 0);
    // NaN and infinity become 0 in the file, while the finite samples keep the fixed 0.7 scale.
    for (const double v : {1.0, double(NAN), HUGE_VAL, -1.0})
        output.putSample(v);
    output.close();
    expectValues(readWritten(output.fileName).channel(0), {0.7, 0.0, 0.0, -0.7}, 1e-12);
}
