/*
 * Tests how an Excitation that reads a wave file turns the file's frames into simulation samples.
 * Each test writes a small file through SoundFile whose values encode frame and channel, sets up
 * an Excitation with waveSource, calls open with a buffer length and the simulation interval, and
 * then pulls samples with nextSample. The samples are compared with expectedSample, which models
 * sample-and-hold stepping through the file followed by silence. Further tests cover suspend and
 * resume, a file that vanishes or shrinks during a pause, open arguments that are refused, copy
 * and move, and very wide files. Errors land in the fixture's ScriptedInteraction, whose errors
 * list the tests inspect.
 */
#include "Excitation.h"
#include "ModelValidation.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Simulation sample rate; every open in these tests passes 1.0 / rate as the interval, so with
// period kind 1 the step is fileRate / rate, e.g. 44100 / 22050 = 2 frames per sample.
constexpr double rate = 22050.0;
// Format code that writeWave hands to SoundFile::openWrite; the wide-file test passes its own code
// instead.
constexpr int wavDouble = 0x10007;

// Frame i of channel c holds (i + 1) + 1000 c, so every frame is non-zero
// and tells where it came from.
double frameValue(int frame, int channel)
{
    // Examples: frame 0 of channel 0 is 1, and frame 4 of channel 1 is 1005.
    return (frame + 1) + 1000.0 * channel;
}

// Frames are interleaved frame by frame, with the channels of one frame next to each other. An
// ASSERT failing here returns only from this helper, so the calling test goes on and fails later
// on its own checks.
void writeWave(const std::string& path, int sampleRate, int channels, int frames)
{
    SoundFile file;
    ASSERT_TRUE(file.openWrite(path, sampleRate, channels, wavDouble)) << file.errorText();
    std::vector<double> data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data.push_back(frameValue(i, c));
    ASSERT_EQ(file.writeFrames(data.data(), frames), frames);
}

// Gain 1 makes each delivered sample equal frameValue. As the resample cases expect, periodType 0
// gives a step of 1 whatever the file rate, 1 gives the file rate over the simulation rate, and 2
// gives the simulation interval over filePeriod.
Excitation waveSource(const std::string& path, int periodType)
{
    Excitation excitation;
    excitation.impulse = false;
    excitation.file = true;
    excitation.fileName = path;
    excitation.fileAmplification = 1.0;
    excitation.samplePeriodType = periodType;
    return excitation;
}

// Also used only to advance a source, with the returned samples thrown away.
std::vector<double> render(Excitation& excitation, int count)
{
    std::vector<double> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(excitation.nextSample());
    return samples;
}

// What a source that steps `step` frames per sample delivers from a file of
// `frames` frames: the newest frame reached, then one 0, then silence.
double expectedSample(int sample, double step, int frames, int channel = 0)
{
    // Number of samples that reach a frame. The -1e-9 keeps an exact quotient from rounding up,
    // e.g. 100 frames at step 2 gives 50 and not 51.
    const int delivered = static_cast<int>(std::ceil(frames / step - 1e-9));
    // The closing 0 and the silence after it are both 0 here; only deliveryFlags tells them apart.
    if (sample >= delivered)
        return 0.0;
    // Sample-and-hold: at step 0.5, samples 0 and 1 both give frame 0 (value 1); at step 3, sample
    // 2 gives frame 6 (value 7). The +1e-9 stops a product such as 2.9999999 from dropping a
    // frame.
    return frameValue(static_cast<int>(std::floor(sample * step + 1e-9)), channel);
}

// directory hands out paths in a temporary directory; user collects the error texts the code
// reports, which tests read through errors.
class ExcitationWaveFile : public ::testing::Test {
protected:
    ScriptedInteraction user;
    TemporaryDirectory directory;
};

} // namespace

// With 100 frames and 30 samples the largest step, 3, reaches only frame 87, so these cases never
// meet the end of the file. A buffer of 7 does not divide the frames read, so block boundaries
// fall at uneven places.
TEST_F(ExcitationWaveFile, ResamplesBySampleAndHold)
{
    struct Case {
        const char* name;
        int fileRate;
        int periodType;
        double filePeriod;
        double step; // file frames per simulation sample
    };
    const Case cases[] = {
        {"file rate twice the simulation rate", 44100, 1, 0.0, 2.0},
        {"file rate half the simulation rate", 11025, 1, 0.0, 0.5},
        {"equal intervals, whatever the file rate", 8000, 0, 0.0, 1.0},
        {"manual interval twice the simulation's", 44100, 2, 2.0 / rate, 0.5},
        {"manual interval a third of the simulation's", 8000, 2, 1.0 / (3.0 * rate), 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same path, so each open must read the file just written.
        const std::string path = directory.file("resample.wav");
        writeWave(path, c.fileRate, 1, 100);
        Excitation excitation = waveSource(path, c.periodType);
        excitation.filePeriod = c.filePeriod;
        ASSERT_EQ(excitation.open(7, 1.0 / rate), 0);
        // open derives frameStep from the period kind, e.g. 8000 Hz with manual interval
        // 1/(3·22050) gives (1/22050) / (1/66150) = 3.
        EXPECT_NEAR(excitation.frameStep, c.step, 1e-9);
        const std::vector<double> samples = render(excitation, 30);
        for (int j = 0; j < 30; ++j)
            EXPECT_DOUBLE_EQ(samples[j], expectedSample(j, c.step, 100)) << "sample " << j;
    }
    EXPECT_TRUE(user.errors.empty());
}

// A negative gain scales both sign and size: sample j must be -5(j + 1).
TEST_F(ExcitationWaveFile, AmplificationScalesTheFile)
{
    const std::string path = directory.file("gain.wav");
    writeWave(path, 22050, 1, 10);
    Excitation excitation = waveSource(path, 0);
    excitation.fileAmplification = -5.0;
    ASSERT_EQ(excitation.open(4, 1.0 / rate), 0);
    for (int j = 0; j < 10; ++j)
        EXPECT_DOUBLE_EQ(excitation.nextSample(), -5.0 * frameValue(j, 0));
}

// The cases expect open to clamp the channel and write it back: past the last channel gives the
// last (5 → 1 in stereo, 1 → 0 in mono), and a negative channel gives 0.
TEST_F(ExcitationWaveFile, UsesTheChosenChannelOrTheLastOneThere)
{
    struct Case {
        const char* name;
        int fileChannels;
        int channel;
        int delivered;
    };
    const Case cases[] = {
        {"stereo, right", 2, 1, 1},
        {"stereo, left", 2, 0, 0},
        {"mono, right asked", 1, 1, 0},
        {"stereo, channel 5 asked", 2, 5, 1},
        {"stereo, negative channel", 2, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.file("channels.wav");
        writeWave(path, 22050, c.fileChannels, 20);
        Excitation excitation = waveSource(path, 0);
        excitation.channel = c.channel;
        ASSERT_EQ(excitation.open(6, 1.0 / rate), 0);
        EXPECT_EQ(excitation.channel, c.delivered);
        const std::vector<double> samples = render(excitation, 20);
        for (int j = 0; j < 20; ++j)
            EXPECT_DOUBLE_EQ(samples[j], frameValue(j, c.delivered)) << "sample " << j;
    }
}

// Example, 6 frames at 11025 Hz: step 0.5, so 12 samples hold frames 0–5 twice each; sample 12 is
// the closing 0 with the file flag still set, and from sample 13 the flags are 0.
TEST_F(ExcitationWaveFile, EndsWithAShortBlockAndOneZeroThenFallsSilent)
{
    struct Case {
        const char* name;
        int frames;
        int bufferLength;
        int fileRate; // with period kind 1 at 22050 frames per second
    };
    const Case cases[] = {
        {"length not a multiple of the buffer", 25, 10, 22050},
        {"length a multiple of the buffer", 20, 10, 22050},
        {"shorter than one buffer", 3, 10, 22050},
        {"last read short, frames repeated", 6, 4, 11025},
        {"last read short, frames skipped", 7, 3, 44100},
        {"buffer of one sample", 5, 1, 22050},
        {"closing 0 fills the last block", 7, 4, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.file("end.wav");
        writeWave(path, c.fileRate, 1, c.frames);
        Excitation excitation = waveSource(path, 1);
        ASSERT_EQ(excitation.open(c.bufferLength, 1.0 / rate), 0);
        const double step = c.fileRate / rate;
        // The steps used here (1, 0.5, 2) divide exactly, so no epsilon is needed; e.g. 7 frames
        // at step 2 gives ceil(3.5) = 4 samples, frames 0, 2, 4 and 6.
        const int delivered = static_cast<int>(std::ceil(c.frames / step));
        for (int j = 0; j < delivered + 30; ++j) {
            const double sample = excitation.nextSample();
            EXPECT_DOUBLE_EQ(sample, expectedSample(j, step, c.frames)) << "sample " << j;
            // The <= includes the closing 0, which still counts as delivering the file.
            if (j <= delivered)
                EXPECT_EQ(excitation.deliveryFlags, Excitation::DeliveringFile) << "sample " << j;
            else
                EXPECT_EQ(excitation.deliveryFlags, 0) << "sample " << j;
        }
    }
}

// suspend closes the file and resume must reopen it at the frame where the reading stood, so the
// samples across each pause match those of an uninterrupted run. The 80 samples run past the end
// in every case, since 30 frames at step 2 give only 15.
TEST_F(ExcitationWaveFile, ResumeContinuesAtTheSameSample)
{
    struct Case {
        const char* name;
        int fileRate;
        std::vector<int> pauses; // samples delivered before each pause
    };
    const Case cases[] = {
        {"pause inside the first block", 22050, {1}},
        {"pause at a block boundary", 22050, {4}},
        {"several pauses", 22050, {5, 9, 13, 14}},
        {"pauses while frames are repeated", 11025, {3, 8, 11}},
        {"pauses while frames are skipped", 44100, {2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.file("pause.wav");
        writeWave(path, c.fileRate, 1, 30);
        Excitation excitation = waveSource(path, 1);
        ASSERT_EQ(excitation.open(4, 1.0 / rate), 0);
        const double step = c.fileRate / rate;
        int j = 0;
        for (const int pause : c.pauses) {
            // j carries over from one pause to the next, so each pause splits a single run of
            // samples.
            for (; j < pause; ++j)
                ASSERT_DOUBLE_EQ(excitation.nextSample(), expectedSample(j, step, 30)) << "sample " << j;
            excitation.suspend();
            EXPECT_FALSE(excitation.soundFile.isOpen()) << "the file is closed during the pause";
            ASSERT_EQ(excitation.resume(), 0);
        }
        for (; j < 80; ++j)
            ASSERT_DOUBLE_EQ(excitation.nextSample(), expectedSample(j, step, 30)) << "sample " << j;
    }
    EXPECT_TRUE(user.errors.empty());
}

// resume with no suspend before it returns 0, and so does a suspend and resume after every sample,
// even after the 6 frames and the closing 0 have been delivered.
TEST_F(ExcitationWaveFile, ResumeWithoutPauseOrAfterTheEndChangesNothing)
{
    const std::string path = directory.file("plain.wav");
    writeWave(path, 22050, 1, 6);
    Excitation excitation = waveSource(path, 0);
    ASSERT_EQ(excitation.open(4, 1.0 / rate), 0);
    render(excitation, 2);
    EXPECT_EQ(excitation.resume(), 0);
    for (int j = 2; j < 20; ++j) {
        EXPECT_DOUBLE_EQ(excitation.nextSample(), expectedSample(j, 1.0, 6)) << "sample " << j;
        excitation.suspend();
        EXPECT_EQ(excitation.resume(), 0);
    }
    EXPECT_TRUE(user.errors.empty());
}

TEST_F(ExcitationWaveFile, MissingFileAtResumeEndsTheSourceAfterItsBuffers)
{
    const std::string path = directory.file("vanishing.wav");
    writeWave(path, 22050, 1, 30);
    Excitation excitation = waveSource(path, 0);
    ASSERT_EQ(excitation.open(4, 1.0 / rate), 0);
    // With a buffer of 4, two samples delivered leave frames 2 and 3 in the buffer.
    render(excitation, 2);
    excitation.suspend();
    std::filesystem::remove(path);

    // The failed reopening is reported once, with -2; the samples already buffered still come out.
    EXPECT_EQ(excitation.resume(), -2);
    ASSERT_EQ(user.errors.size(), 1u);
    EXPECT_EQ(user.errors[0], "Error !!!|The wave file of an excitation could not be opened again to go on after "
                              "the pause:\n" + path + "\nThe file does not exist.");

    // The two samples left in the buffer, then one 0, then silence.
    EXPECT_DOUBLE_EQ(excitation.nextSample(), frameValue(2, 0));
    EXPECT_DOUBLE_EQ(excitation.nextSample(), frameValue(3, 0));
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(excitation.nextSample(), 0.0);
    EXPECT_EQ(excitation.deliveryFlags, 0);
}

// The end of the file clears only the file's flag: a generator of the same
// excitation goes on delivering.
TEST_F(ExcitationWaveFile, EndOfTheFileLeavesTheGeneratorDelivering)
{
    const std::string path = directory.file("short.wav");
    writeWave(path, 22050, 1, 6);
    Excitation excitation = waveSource(path, 0);
    excitation.generator = true;
    excitation.generatorForm = 1; // cosine
    ASSERT_EQ(excitation.open(4, 1.0 / rate), 0);
    EXPECT_EQ(excitation.deliveryFlags, Excitation::DeliveringFile | Excitation::DeliveringGenerator);
    render(excitation, 20);
    EXPECT_EQ(excitation.deliveryFlags, Excitation::DeliveringGenerator);
    EXPECT_NE(excitation.nextSample(), 0.0);
}

TEST_F(ExcitationWaveFile, LostPositionAtResumeEndsTheSourceAfterItsBuffers)
{
    const std::string path = directory.file("shrinking.wav");
    writeWave(path, 22050, 1, 30);
    Excitation excitation = waveSource(path, 1);
    ASSERT_EQ(excitation.open(4, 1.0 / rate), 0);
    // 9 samples with buffer 4 need three reads of 4 frames, so samples 9–11 are still buffered.
    render(excitation, 9); // three blocks read, the file stands at frame 12
    excitation.suspend();
    // The rewritten file has only 5 frames, so the position of 12 cannot be reached again.
    writeWave(path, 22050, 1, 5);

    EXPECT_EQ(excitation.resume(), -3);
    ASSERT_EQ(user.errors.size(), 1u);
    EXPECT_EQ(user.errors[0], "Error !!!|The wave file of an excitation could not be continued:\n" + path
                                  + "\nIt no longer reaches frame 12, where the pause left it; it has been changed.");

    for (int j = 9; j < 12; ++j)
        EXPECT_DOUBLE_EQ(excitation.nextSample(), frameValue(j, 0)) << "sample " << j;
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(excitation.nextSample(), 0.0) << "nothing of the shorter file is played";
    EXPECT_EQ(excitation.deliveryFlags, 0);
}

TEST_F(ExcitationWaveFile, OpenReportsFilesThatCannotBeReadWithTheReason)
{
    const std::string text = directory.file("notes.wav");
    std::ofstream(text) << "this is not a sound file\n";
    // A pipe nobody writes to would block; a device never ends.
    const std::string pipe = directory.file("pipe.wav");
    // Creates a POSIX named pipe with owner read and write permission; 0 means it was made.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reason's start: libsndfile words its own part as it likes.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {directory.file("missing.wav"), "The file does not exist."},
        {text, "It is not a sound file that can be read ("},
        {pipe, "It is not a regular file."},
        {"/dev/zero", "It is not a regular file."},
        {directory.path().string(), "It is not a regular file."},
    };
    for (const auto& c : cases) {
        // Cleared so that each path must give exactly one error of its own.
        user.errors.clear();
        Excitation excitation = waveSource(c.path, 0);
        EXPECT_EQ(excitation.open(100, 1.0 / rate), -1) << c.path;
        EXPECT_FALSE(excitation.soundFile.isOpen());
        ASSERT_EQ(user.errors.size(), 1u) << c.path;
        const std::string expected =
            "Error !!!|The wave file of an excitation could not be opened:\n" + c.path + "\n" + c.reason;
        EXPECT_EQ(user.errors[0].substr(0, expected.size()), expected);
    }
}

// Period kind 2 makes filePeriod count. A refused open returns -1, leaves no file open, reports
// one error, and afterwards the source delivers only zeros.
TEST_F(ExcitationWaveFile, OpenRefusesBuffersAndIntervalsThatCannotWork)
{
    const std::string path = directory.file("fine.wav");
    writeWave(path, 22050, 1, 10);
    struct Case {
        const char* name;
        int bufferLength;
        double filePeriod;
    };
    const Case cases[] = {
        {"empty buffer", 0, 1.0 / rate},
        {"negative buffer", -5, 1.0 / rate},
        {"zero manual interval", 16, 0.0},
        {"negative manual interval", 16, -0.001},
        {"manual interval not a number", 16, NAN},
        {"buffer beyond the limit", RunLimits::kMaxBufferLength + 1, 1.0 / rate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.errors.clear();
        Excitation excitation = waveSource(path, 2);
        excitation.filePeriod = c.filePeriod;
        EXPECT_EQ(excitation.open(c.bufferLength, 1.0 / rate), -1);
        EXPECT_FALSE(excitation.soundFile.isOpen());
        ASSERT_EQ(user.errors.size(), 1u);
        // rfind from position 0 matches only at the start, so this checks the prefix of the
        // message.
        EXPECT_EQ(user.errors[0].rfind("Error !!!|", 0), 0u) << user.errors[0];
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(excitation.nextSample(), 0.0);
    }
}

// The target opens its own file first. copyFrom takes the settings such as fileName but leaves the
// target with no open file and an empty buffer.
TEST_F(ExcitationWaveFile, CopyAndMoveLeaveNoSourceOfTheirOwnOpen)
{
    const std::string path = directory.file("copy.wav");
    writeWave(path, 22050, 1, 40);
    Excitation running = waveSource(path, 0);
    ASSERT_EQ(running.open(8, 1.0 / rate), 0);
    render(running, 3);

    Excitation target = waveSource(path, 0);
    ASSERT_EQ(target.open(8, 1.0 / rate), 0);
    target.copyFrom(running);
    EXPECT_FALSE(target.soundFile.isOpen());
    EXPECT_TRUE(target.sampleBuffer.empty());
    EXPECT_EQ(target.fileName, path);

    // Buffer 8 and 3 samples delivered: samples 3–11 cross the first block, so the moved source
    // must keep both the buffer and the open file.
    Excitation moved(std::move(running));
    for (int j = 3; j < 12; ++j)
        EXPECT_DOUBLE_EQ(moved.nextSample(), frameValue(j, 0)) << "the moved source continues, sample " << j;
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(running.nextSample(), 0.0) << "the source left behind is empty"; // NOLINT(bugprone-use-after-move)
}

TEST_F(ExcitationWaveFile, FileOfManyChannelsIsReadInShorterBlocksSampleForSample)
{
    // 300 channels at a buffer of 4000 frames would need 1.2 million values
    // per read; the source reads fewer frames at a time and delivers the
    // same samples, across a pause as well.
    constexpr int channels = 300;
    // At 44100 Hz with period kind 1 the step is 2, so 5000 frames give 2500 samples; the 2510
    // samples below include the closing 0 and silence.
    constexpr int frames = 5000;
    const std::string path = directory.file("wide.wav");
    {
        SoundFile file;
        ASSERT_TRUE(file.openWrite(path, 44100, channels, 0x10006)) << file.errorText();
        std::vector<double> data;
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                data.push_back(frameValue(i, c));
        ASSERT_EQ(file.writeFrames(data.data(), frames), frames);
    }
    Excitation excitation = waveSource(path, 1);
    excitation.channel = channels - 1;
    ASSERT_EQ(excitation.open(4000, 1.0 / rate), 0);
    // The read buffer is capped at kMaxFrameValues values and holds whole frames only, so each
    // read takes fewer than 4000 frames.
    EXPECT_LE(excitation.frameBuffer.size(), static_cast<size_t>(RunLimits::kMaxFrameValues));
    EXPECT_EQ(excitation.frameBuffer.size() % channels, 0u);

    const int count = frames / 2 + 10;
    for (int j = 0; j < count; ++j) {
        // The pause falls in the middle of the file and must resume at the same frame despite the
        // shorter reads.
        if (j == 1234) {
            excitation.suspend();
            ASSERT_EQ(excitation.resume(), 0);
        }
        ASSERT_DOUBLE_EQ(excitation.nextSample(), expectedSample(j, 2.0, frames, channels - 1)) << "sample " << j;
    }
    EXPECT_TRUE(user.errors.empty());
}
