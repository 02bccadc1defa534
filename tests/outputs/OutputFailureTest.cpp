// Sound files that cannot be written completely, and files of a run that
// could not start: nothing is left behind that looks like a recording.

#include "ModelValidation.h"
#include "OutputFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

// One sample period at 22050 frames a second, the second argument of every open below.
constexpr double period = 1.0 / 22050;

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// `user` collects every error message an output reports, and `directory` holds the files each test
// makes.
class OutputFailure : public ::testing::Test {
protected:
    ScriptedInteraction user;
    TemporaryDirectory directory;
};

TEST_F(OutputFailure, FileCutShortByAFullDiskIsRemovedWithAMessage)
{
    OutputPoint output;
    output.fileName = directory.file("full.wav");
    {
        FileSizeLimit disk(20000); // room for about 10000 16-bit samples
        // open returns 0 on success. 30000 16-bit samples need about 60000 bytes, three times the
        // limit, so writing fails part way.
        ASSERT_EQ(output.open(4000, period), 0);
        for (int i = 0; i < 30000; ++i)
            output.putSample(std::sin(0.01 * i));
        EXPECT_TRUE(output.writeFailed);
        // close removes the incomplete file and reports once; the size limit is lifted only after
        // this, at the end of the block.
        output.close();
    }
    EXPECT_FALSE(exists(output.fileName));
    ASSERT_EQ(user.errors.size(), 1u);
    // rfind from position 0 can only match at the start, so the message must begin with this text.
    EXPECT_EQ(user.errors[0].rfind("Error !!!|The sound file " + output.fileName + " could not be written completely:", 0),
              0u) << user.errors[0];
    EXPECT_NE(user.errors[0].find("The incomplete file was removed."), std::string::npos);
}

TEST_F(OutputFailure, FileThatFitsIsKeptUnderTheSameLimit)
{
    OutputPoint output;
    output.fileName = directory.file("fits.wav");
    {
        FileSizeLimit disk(20000);
        // 5000 samples need about 10000 bytes, half the limit.
        ASSERT_EQ(output.open(4000, period), 0);
        for (int i = 0; i < 5000; ++i)
            output.putSample(std::sin(0.01 * i));
        output.close();
    }
    EXPECT_FALSE(output.writeFailed);
    EXPECT_TRUE(user.errors.empty());
    EXPECT_EQ(readWritten(output.fileName).info.frames, 5000);
}

TEST_F(OutputFailure, DestroyedOutputRemovesItsIncompleteFileToo)
{
    const std::string name = directory.file("destroyed.wav");
    {
        FileSizeLimit disk(20000);
        OutputPoint output;
        output.fileName = name;
        // A 30000-sample buffer never fills with 25000 samples, so nothing reaches the disk until
        // the destructor writes it.
        ASSERT_EQ(output.open(30000, period), 0);
        for (int i = 0; i < 25000; ++i)
            output.putSample(1.0);
    } // the destructor writes the last block, which does not fit
    EXPECT_FALSE(exists(name));
    EXPECT_EQ(user.errors.size(), 1u);
}

TEST_F(OutputFailure, NextOpenStartsWithoutTheOldFailure)
{
    OutputPoint output;
    output.fileName = directory.file("again.wav");
    {
        FileSizeLimit disk(2000);
        ASSERT_EQ(output.open(100, period), 0);
        for (int i = 0; i < 3000; ++i)
            output.putSample(0.5);
        output.close();
    }
    ASSERT_FALSE(exists(output.fileName));
    // Outside the limit the same output opens again: writeFailed is cleared, and 300 samples in
    // blocks of 100 are written whole.
    ASSERT_EQ(output.open(100, period), 0);
    EXPECT_FALSE(output.writeFailed);
    for (int i = 0; i < 300; ++i)
        output.putSample(0.5);
    output.close();
    EXPECT_EQ(readWritten(output.fileName).info.frames, 300);
}

TEST_F(OutputFailure, DiscardRemovesTheFileAndWritesNothing)
{
    OutputPoint output;
    output.fileName = directory.file("discarded.wav");
    ASSERT_EQ(output.open(100, period), 0);
    ASSERT_TRUE(exists(output.fileName));
    for (int i = 0; i < 50; ++i)
        output.putSample(0.5);
    // discard drops the 50 buffered samples and deletes the file without an error message.
    output.discard();
    EXPECT_FALSE(exists(output.fileName));
    EXPECT_EQ(output.bufferCount, 0);
    EXPECT_TRUE(user.errors.empty());
    output.close(); // nothing left to write
    EXPECT_FALSE(exists(output.fileName));
}

TEST_F(OutputFailure, DiscardLeavesOtherFilesAlone)
{
    // A joined output has no file of its own; a destination that is not a
    // regular file is not removed.
    OutputPoint joined;
    // Destination 0 marks the output joined, so its fileName is not a file it owns.
    joined.destination = 0;
    joined.fileName = directory.file("someone-elses.wav");
    std::ofstream(joined.fileName) << "kept";
    joined.discard();
    EXPECT_TRUE(exists(joined.fileName));

    // A null device of our own (only root may make one) stands for any
    // destination that is not a regular file.
    OutputPoint device;
    device.fileName = directory.file("null-device");
    // Major 1, minor 3 is the null device on Linux. Making the node needs privileges, so the test
    // skips where it cannot.
    if (mknod(device.fileName.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here";
    // Whether open succeeds or not, the node must still exist afterwards.
    if (device.open(100, period) == 0)
        device.discard();
    EXPECT_TRUE(exists(device.fileName));
}

TEST_F(OutputFailure, UnwritableDestinationsAreRefusedAtOpen)
{
    const std::string regular = directory.file("plain-file");
    std::ofstream(regular) << "x";
    const std::string names[] = {
        directory.file("missing/out.wav"),  // no such directory
        regular + "/out.wav",               // a file where a directory should be
        directory.path().string(),          // a directory
        "/proc/out.wav",                    // a place no one may create files in
        directory.file(std::string(300, 'n') + ".wav"), // a name too long
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Errors are cleared for each name, so each name must give exactly one message.
        user.errors.clear();
        OutputPoint output;
        output.fileName = name;
        EXPECT_EQ(output.open(100, period), -1);
        ASSERT_EQ(user.errors.size(), 1u);
        EXPECT_EQ(user.errors[0].rfind("Error !!!|The sound file " + name + " could not be created:", 0), 0u)
            << user.errors[0];
    }
}

TEST_F(OutputFailure, PipeAsDestinationIsRefusedWithoutWaitingForAReader)
{
    OutputPoint output;
    output.fileName = directory.file("pipe.wav");
    // Opening a FIFO for writing blocks until a reader opens it, so open must return -1 before
    // that happens.
    ASSERT_EQ(mkfifo(output.fileName.c_str(), 0600), 0);
    EXPECT_EQ(output.open(100, period), -1);
    ASSERT_EQ(user.errors.size(), 1u);
    EXPECT_NE(user.errors[0].find("a pipe or socket, not a file"), std::string::npos) << user.errors[0];
}

TEST_F(OutputFailure, BufferBeyondTheLimitIsRefused)
{
    OutputPoint output;
    output.fileName = directory.file("big.wav");
    EXPECT_EQ(output.open(RunLimits::kMaxBufferLength + 1, period), -1);
    ASSERT_EQ(user.errors.size(), 1u);
    EXPECT_NE(user.errors[0].find("at most 262144 samples"), std::string::npos) << user.errors[0];
    EXPECT_FALSE(exists(output.fileName));
    // A buffer of exactly the limit is accepted.
    EXPECT_EQ(output.open(RunLimits::kMaxBufferLength, period), 0);
    output.close();
}

TEST_F(OutputFailure, ManyChannelsAreWrittenInPiecesWithoutLoss)
{
    // 150 channels of 20000 samples exceed one frame block: the file is
    // written in pieces and holds every sample in place.
    constexpr int outputs = 150;
    constexpr int samples = 20000;
    std::vector<OutputPoint> table(outputs);
    // The owner starts with one channel, its own signal, and the loop appends outputs 1 to 149
    // after it.
    table[0].channels = {-1};
    table[0].channelCount = 1;
    table[0].fileName = directory.file("wide.wav");
    table[0].format = wavFloat;
    table[0].normalize = 0;
    for (int o = 1; o < outputs; ++o) {
        table[o].destination = 0;
        table[o].output = 0;
        table[o].normalize = 0;
        table[0].addChannel(o, -1);
    }
    for (OutputPoint& o : table)
        o.setOutputTable(outputs, table.data());
    for (OutputPoint& o : table)
        ASSERT_EQ(o.open(samples, period), 0);
    // The frame block is smaller than the whole recording, so the file must be written in several
    // pieces.
    EXPECT_LT(table[0].frameArray.size(), static_cast<size_t>(samples) * outputs);
    for (int i = 0; i < samples; ++i)
        for (int o = 0; o < outputs; ++o)
            table[o].putSample(o + i * 1e-5);
    // Only the owner is closed, and the file must still hold every frame of all 150 channels.
    table[0].close();

    const WrittenFile written = readWritten(table[0].fileName);
    ASSERT_EQ(written.info.channels, outputs);
    ASSERT_EQ(written.info.frames, samples);
    for (int i : {0, 1, 6990, 6991, 13981, samples - 1})
        for (int o : {0, 1, 77, outputs - 1})
            EXPECT_NEAR(written.at(i, o), 0.7 * (o + i * 1e-5), 1e-4) << "frame " << i << " channel " << o;
    EXPECT_TRUE(user.errors.empty());
}

// The renderer numbers outputs as the document's <number> does, the dialogs from 1.
TEST_F(OutputFailure, BrokenJoinIsNamedInTheNumberingOfTheRun)
{
    // first is the number the messages give output 0: with first = 1 the joined output is named 2
    // and its owner 1.
    for (const int first : {0, 1}) {
        SCOPED_TRACE(first);
        user.errors.clear();
        std::vector<OutputPoint> outputs(2);
        outputs[0].fileName = directory.file("owner.wav");
        outputs[1].destination = OutputDestination::kJoined;
        outputs[1].output = 0; // but the owner's file has no channel for it
        for (OutputPoint& output : outputs) {
            output.setOutputTable(2, outputs.data());
            output.firstNumber = first;
        }
        // The owner has no channel for output 1, so opening the joined output fails with one
        // message.
        EXPECT_EQ(outputs[1].open(100, period), -1);
        ASSERT_EQ(user.errors.size(), 1u);
        EXPECT_EQ(user.errors[0], "Error !!!|Output " + std::to_string(1 + first) + " is joined to the sound file of output "
                                      + std::to_string(first) + ", but that file has no channel for it.");
    }
}

} // namespace
