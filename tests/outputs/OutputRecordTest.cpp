/*
 * Checks an OutputPoint's settings and the rules its open method enforces: its defaults, a copy
 * that takes the settings but no samples, and editing the channel list, where -1 is the output's
 * own signal and only the first channelCount entries of channels count. Further cases join outputs
 * in an OutputTable by destination 0 plus an owner index, and expect open to refuse sharing that
 * points outside the outputs in use, bad buffer lengths, sample periods, formats or paths. Each
 * refusal must report exactly one error starting "Error !!!|" through ScriptedInteraction, leave
 * the sound file closed, and let later samples and close run harmlessly.
 */
#include "OutputFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<int> list(const OutputPoint& output)
{
    // Entries past channelCount are ignored, matching how the record itself reads its list.
    return std::vector<int>(output.channels.begin(), output.channels.begin() + output.channelCount);
}

} // namespace

TEST(OutputRecord, DefaultsWriteAMonoSixteenBitFileNormalisedGlobally)
{
    const OutputPoint output;
    EXPECT_EQ(output.normalize, 2);
    EXPECT_EQ(output.physics, 0);
    EXPECT_EQ(output.destination, 1);
    EXPECT_EQ(output.output, -1);
    EXPECT_EQ(output.channelCount, 1);
    // A default record lists only its own signal, which gives a mono file.
    EXPECT_EQ(list(output), std::vector<int>{-1});
    EXPECT_DOUBLE_EQ(output.radius, 0.0);
    EXPECT_DOUBLE_EQ(output.phase, 0.0);
    EXPECT_DOUBLE_EQ(output.x, 5.0);
    EXPECT_DOUBLE_EQ(output.y, 5.0);
    EXPECT_EQ(output.bufferLength, 100000);
    EXPECT_EQ(output.outputTable, nullptr);
    EXPECT_EQ(output.tableCapacity, 150);
    EXPECT_EQ(output.bufferCount, 0);
    EXPECT_EQ(output.fileName, "mero3K_out.wav");
    EXPECT_EQ(output.format, wav16);
}

TEST(OutputRecord, CopyTakesTheSettingsAndNoSamples)
{
    OutputPoint source;
    source.normalize = 0;
    source.physics = 2;
    source.destination = 0;
    source.output = 4;
    source.channelCount = 3;
    source.channels = {2, -1, 7};
    source.radius = 1.0;
    source.phase = 2.0;
    source.x = 3.0;
    source.y = 4.0;
    source.fileName = "room.wav";
    source.format = wav24;

    OutputPoint copy;
    // bufferCount is zeroed first so the later check shows that copyFrom brings no buffered
    // samples across.
    copy.bufferCount = 0;
    copy.copyFrom(source);
    EXPECT_EQ(copy.normalize, 0);
    EXPECT_EQ(copy.physics, 2);
    EXPECT_EQ(copy.destination, 0);
    EXPECT_EQ(copy.output, 4);
    EXPECT_EQ(list(copy), (std::vector<int>{2, -1, 7}));
    EXPECT_DOUBLE_EQ(copy.radius, 1.0);
    EXPECT_DOUBLE_EQ(copy.phase, 2.0);
    EXPECT_DOUBLE_EQ(copy.x, 3.0);
    EXPECT_DOUBLE_EQ(copy.y, 4.0);
    EXPECT_EQ(copy.fileName, "room.wav");
    EXPECT_EQ(copy.format, wav24);
    EXPECT_EQ(copy.bufferCount, 0);

    const OutputPoint constructed(source);
    EXPECT_EQ(list(constructed), (std::vector<int>{2, -1, 7}));
    EXPECT_EQ(constructed.fileName, "room.wav");
}

TEST(OutputChannelList, AddInsertsOrAppendsEachSourceOnce)
{
    struct Case {
        const char* name;
        // An empty start means no list at all: both the vector and the count are empty.
        std::vector<int> start; // empty: no list at all
        int source;
        int position;
        std::vector<int> expected;
    };
    // A listed source is never added twice. A negative position or one past the count appends.
    // Creating a list from nothing puts -1 first. Values below -1 are not sources and change
    // nothing.
    const Case cases[] = {
        {"append at a negative position", {-1}, 3, -1, {-1, 3}},
        {"insert in front", {-1, 3}, 5, 0, {5, -1, 3}},
        {"insert in the middle", {-1, 3}, 5, 1, {-1, 5, 3}},
        {"append at the new count", {-1, 3}, 5, 2, {-1, 3, 5}},
        {"append beyond the new count", {-1, 3}, 5, 99, {-1, 3, 5}},
        {"a listed source is ignored", {-1, 3}, 3, 0, {-1, 3}},
        {"own signal already listed", {2, -1}, -1, 0, {2, -1}},
        {"no list: created with the own signal", {}, 4, -1, {-1, 4}},
        {"no list: own signal added once", {}, -1, 0, {-1}},
        {"not a source", {-1}, -2, 0, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputPoint output;
        output.channels = c.start;
        output.channelCount = static_cast<int>(c.start.size());
        output.addChannel(c.source, c.position);
        EXPECT_EQ(list(output), c.expected);
        EXPECT_EQ(output.channelCount, static_cast<int>(c.expected.size()));
    }
}

TEST(OutputChannelList, RemoveMoveAndFind)
{
    OutputPoint output;
    output.addChannel(1, -1);
    output.addChannel(2, -1);
    ASSERT_EQ(list(output), (std::vector<int>{-1, 1, 2}));

    // findChannel gives the index within the list, or -1 when the source is absent.
    EXPECT_EQ(output.findChannel(-1), 0);
    EXPECT_EQ(output.findChannel(2), 2);
    EXPECT_EQ(output.findChannel(9), -1);

    // Making the joined output 1 the left channel puts the own signal right of it.
    EXPECT_EQ(output.moveChannel(1, 0), 0);
    EXPECT_EQ(list(output), (std::vector<int>{1, -1, 2}));
    // Moving source 1 to position 2 turns {1, -1, 2} into {-1, 2, 1}.
    EXPECT_EQ(output.moveChannel(1, 2), 0);
    EXPECT_EQ(list(output), (std::vector<int>{-1, 2, 1}));
    EXPECT_EQ(output.moveChannel(-1, 50), 0) << "beyond the end means last";
    EXPECT_EQ(list(output), (std::vector<int>{2, 1, -1}));
    EXPECT_EQ(output.moveChannel(-1, -3), 0) << "a negative position means last";
    EXPECT_EQ(list(output), (std::vector<int>{2, 1, -1}));
    // An unlisted source gives -1 and leaves the list unchanged.
    EXPECT_EQ(output.moveChannel(9, 0), -1);

    EXPECT_EQ(output.removeChannel(1), 0);
    EXPECT_EQ(list(output), (std::vector<int>{2, -1}));
    EXPECT_EQ(output.channelCount, 2);
    EXPECT_EQ(output.removeChannel(1), -1) << "no longer listed";

    // Entries beyond the count are not part of the list.
    output.channels = {-1, 4, 6};
    output.channelCount = 2;
    EXPECT_EQ(output.findChannel(6), -1);
    // Appending goes at index channelCount, so 8 replaces the stale 6 instead of following it.
    output.addChannel(8, -1);
    EXPECT_EQ(list(output), (std::vector<int>{-1, 4, 8}));
}

TEST(OutputChannelList, AJoinedOutputHasNoListToEdit)
{
    OutputPoint joined;
    joined.destination = 0;
    joined.output = 0;
    // A joined output writes into its owner's file, so add, remove and move leave its own list
    // alone; remove and move return -1.
    joined.addChannel(3, -1);
    EXPECT_EQ(list(joined), std::vector<int>{-1});
    EXPECT_EQ(joined.removeChannel(-1), -1);
    EXPECT_EQ(joined.moveChannel(-1, 0), -1);
}

class OutputOpen : public ::testing::Test {
protected:
    ScriptedInteraction user;
    TemporaryDirectory directory;
};

TEST_F(OutputOpen, RefusesFileSharingThatWouldReachOutsideTheOutputsInUse)
{
    struct Case {
        const char* name;
        std::function<void(OutputTable&)> configure;
        int refused; // index of the output whose open fails
    };
    // Joining sets both sides: the joined record names its owner, and the owner lists the joined
    // output as a channel.
    auto join = [](OutputTable& t, int joined, int owner) {
        t[joined].destination = 0;
        t[joined].output = owner;
        t[owner].addChannel(joined, -1);
    };
    // Each configuration must be refused for exactly one output, the one named by refused; the
    // other two open normally.
    const Case cases[] = {
        {"owner beyond the outputs in use",
         [](OutputTable& t) { t[1].destination = 0; t[1].output = 5; }, 1},
        {"no owner at all",
         [](OutputTable& t) { t[1].destination = 0; t[1].output = -1; }, 1},
        {"joined to itself",
         [](OutputTable& t) { t[1].destination = 0; t[1].output = 1; }, 1},
        {"owner is joined itself",
         [join](OutputTable& t) { join(t, 1, 0); t[2].destination = 0; t[2].output = 1; t[1].channels = {-1, 2}; t[1].channelCount = 2; }, 2},
        {"owner does not list the output",
         [](OutputTable& t) { t[2].destination = 0; t[2].output = 0; }, 2},
        {"listed source writes its own file",
         [](OutputTable& t) { t[0].addChannel(1, -1); }, 0},
        {"listed source is joined to another file",
         [join](OutputTable& t) { join(t, 2, 1); t[0].addChannel(2, -1); }, 0},
        {"only sources beyond the outputs in use",
         [](OutputTable& t) { t[0].channels = {4, 7}; t[0].channelCount = 2; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's error log is shared by all cases, so it is emptied before each one.
        user.errors.clear();
        OutputTable table(3);
        for (int i = 0; i < 3; ++i)
            table[i].fileName = directory.file("refused" + std::to_string(i) + ".wav");
        c.configure(table);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(table[i].open(16, 1.0 / 22050), i == c.refused ? -1 : 0) << "output " << i;
        ASSERT_EQ(user.errors.size(), 1u);
        // rfind with start position 0 only matches at the front, so this checks the prefix.
        EXPECT_EQ(user.errors[0].rfind("Error !!!|", 0), 0u) << user.errors[0];
        EXPECT_FALSE(table[c.refused].soundFile.isOpen());

        // Whatever the run does with the refused record, it stays inside its
        // own buffer and ends: no recursion, no foreign memory.
        for (int step = 0; step < 100; ++step)
            table.step({0.1, 0.2, 0.3});
        table.close();
    }
}

TEST_F(OutputOpen, DropsSourcesBeyondTheOutputsInUse)
{
    OutputTable table(2);
    table[0].fileName = directory.file("pruned.wav");
    // With two outputs in use, sources 5 and 150 are out of range and are dropped at open, while
    // the joined output 1 stays.
    table[0].channels = {-1, 1, 5, 150};
    table[0].channelCount = 4;
    table[1].destination = 0;
    table[1].output = 0;
    ASSERT_EQ(table.open(8, 1.0 / 22050), 0);
    EXPECT_TRUE(user.errors.empty());
    EXPECT_EQ(list(table[0]), (std::vector<int>{-1, 1}));
    table.close();
    // The file gets one channel per remaining entry: the own signal and output 1.
    EXPECT_EQ(readWritten(table[0].fileName).info.channels, 2);

    OutputPoint alone; // no output table known: only its own signal remains
    alone.fileName = directory.file("alone.wav");
    alone.channels = {-1, 0};
    alone.channelCount = 2;
    ASSERT_EQ(alone.open(8, 1.0 / 22050), 0);
    EXPECT_EQ(list(alone), std::vector<int>{-1});
}

TEST_F(OutputOpen, RefusesBuffersRatesAndFormatsThatCannotWork)
{
    struct Case {
        const char* name;
        int bufferLength;
        double samplePeriod;
        int format;
        std::string fileName;
    };
    // Each case breaks exactly one input; the last uses a subdirectory that was never created, so
    // the file cannot be opened.
    const Case cases[] = {
        {"empty buffer", 0, 1.0 / 22050, wav16, "a.wav"},
        {"negative buffer", -4, 1.0 / 22050, wav16, "b.wav"},
        {"no sample period", 16, 0.0, wav16, "c.wav"},
        {"negative sample period", 16, -1.0, wav16, "d.wav"},
        {"sample period not a number", 16, NAN, wav16, "e.wav"},
        {"sample period too long for a rate", 16, 10.0, wav16, "f.wav"},
        {"format without sample type", 16, 1.0 / 22050, 0x10000, "g.wav"},
        {"directory that does not exist", 16, 1.0 / 22050, wav16, "nowhere/h.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.errors.clear();
        OutputPoint output;
        output.fileName = directory.file(c.fileName);
        output.format = c.format;
        EXPECT_EQ(output.open(c.bufferLength, c.samplePeriod), -1);
        EXPECT_FALSE(output.soundFile.isOpen());
        ASSERT_EQ(user.errors.size(), 1u);
        EXPECT_EQ(user.errors[0].rfind("Error !!!|", 0), 0u) << user.errors[0];
        // After a refused open, samples and close must still be accepted without writing or
        // failing.
        for (int i = 0; i < 50; ++i)
            output.putSample(1.0);
        output.close();
    }
}

TEST(OutputRecord, UnopenedOutputIgnoresSamples)
{
    OutputPoint output;
    for (int i = 0; i < 10; ++i)
        output.putSample(i);
    output.flush(true);
    output.close();
    // An unopened record buffers nothing, and flushing or closing it leaves the count at zero.
    EXPECT_EQ(output.bufferCount, 0);
}
