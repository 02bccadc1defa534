// A movie of a run without its pictures: where each frame stands in the
// run, and the soundtrack against the sound file the same run writes.

#include "ModelCodes.h"
#include "MovieProbe.h"
#include "MovieRecording.h"
#include "MovieSoundtrack.h"
#include "OutputFiles.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// A small room at 8000 frames per second with one hit and three outputs,
// which `arrange` puts into files.
void makeRoom(SimulationModel& model, const TemporaryDirectory& dir, const std::function<void(SimulationModel&)>& arrange)
{
    model.shape = RoomShape::kRectangle;
    model.sizeX = 1.0;
    model.sizeY = 0.7;
    model.sampleRate = 8000.0;
    // The period is kept as the reciprocal of the rate, so an `arrange` that changes the rate must
    // set both, as the first movie test does.
    model.samplePeriod = 1.0 / model.sampleRate;
    model.cutoffFrequency = 1500.0;
    model.excitationCount = 1;
    Excitation& hit = model.excitations[0];
    hit.point = true;
    hit.circ = false;
    hit.initial = true;
    hit.x = 2.5;
    hit.y = 6.5;
    model.outputCount = 3;
    const double places[3][2] = {{8.5, 1.5}, {3.0, 3.0}, {5.0, 8.0}};
    for (int o = 0; o < 3; ++o) {
        OutputPoint& output = model.outputs[static_cast<size_t>(o)];
        output.x = places[o][0];
        output.y = places[o][1];
        output.format = wavFloat;
        // Every output writes its own float WAV named out0, out1 or out2 in the test's directory,
        // and the soundtrack test reads these files back by name.
        output.fileName = dir.file("out" + std::to_string(o) + ".wav");
    }
    // `arrange` runs last, so whatever it sets overrides the room built above, including the rate
    // and any joins between outputs.
    arrange(model);
}

// Short output blocks: a file is written at several scales while its peak
// rises, and brought to one gain at the end.
RunSettings smallGrid()
{
    RunSettings settings;
    settings.resolution = 4;
    settings.aspectRatio = 0;
    settings.threads = 1;
    // With 500-frame blocks, the 3000-frame soundtrack run writes six blocks before the file's
    // final gain is known.
    settings.outputBufferLength = 500;
    return settings;
}

} // namespace

// Each case checks frameStep(k) = round(k × rate × speed / fps) and framesOf(n), the count of
// frames whose step lies below n, at least 1. For example, 44100 × 0.1 / 30 gives 147 steps a
// frame, so frame 7 is at 1029. With 882 steps a frame, 882 steps need one frame and 883 need two.
TEST(MovieRecording, FrameKShowsTheStepRoundedFromKTimesRateOverFpsTimesSpeed)
{
    const struct {
        double rate;
        int fps;
        double speed;
        std::vector<std::pair<long long, long long>> frameSteps; // k, step
        std::vector<std::pair<long long, long long>> framesOf;   // steps, frames
    } cases[] = {
        {22050, 25, 1.0, {{0, 0}, {1, 882}, {50, 44100}}, {{0, 1}, {1, 1}, {882, 1}, {883, 2}, {44099, 50}, {44100, 50}, {44101, 51}}},
        // 918.75 steps a frame: 918.75, 1837.5, 2756.25 rounded
        {22050, 24, 1.0, {{1, 919}, {2, 1838}, {3, 2756}}, {{2756, 3}, {2757, 4}}},
        {44100, 30, 0.1, {{1, 147}, {7, 1029}}, {{1029, 7}, {1030, 8}}},
        {8000, 25, 3.0, {{1, 960}, {10, 9600}}, {{9600, 10}}},
    };
    TemporaryDirectory dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " frames/s, " + std::to_string(c.fps) + " fps, speed " + std::to_string(c.speed));
        SimulationModel edited;
        makeRoom(edited, dir, [&](SimulationModel& m) {
            m.sampleRate = c.rate;
            m.samplePeriod = 1.0 / c.rate;
            m.cutoffFrequency = 1000.0;
        });
        SimulationModel running;
        // The run works on `running`, a model separate from the edited one, and later checks read
        // its sample counter and output taps through it.
        SimulationRun run(running);
        // ScriptedInteraction collects the messages the run reports in `errors`; the soundtrack
        // test prints the first of them when prepare fails.
        ScriptedInteraction interaction;
        // prepare returns false when the run is ready, so the test stops at once if the model is
        // refused.
        ASSERT_FALSE(run.prepare(edited, smallGrid()));
        MovieSettings settings;
        settings.fileName = dir.file("m.mp4");
        settings.width = 16;
        settings.height = 16;
        settings.fps = c.fps;
        settings.speed = c.speed;
        MovieRecording movie;
        std::string error;
        // open fills `error` with the reason when it returns false.
        ASSERT_TRUE(movie.open(run, settings, error)) << error;
        for (const auto& [k, step] : c.frameSteps)
            EXPECT_EQ(movie.frameStep(k), step) << "frame " << k;
        for (const auto& [steps, frames] : c.framesOf)
            EXPECT_EQ(movie.framesOf(steps), frames) << steps << " steps";
        // No picture was added, so the movie is abandoned rather than finished, and it is ended
        // before the run is closed.
        movie.abandon();
        run.close();
    }
}

TEST(MovieRecording, EachFrameIsTakenAtItsStepAndTheFileHoldsThemAll)
{
    TemporaryDirectory dir;
    SimulationModel edited;
    makeRoom(edited, dir, [](SimulationModel&) {});
    SimulationModel running;
    SimulationRun run(running);
    ScriptedInteraction interaction;
    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    MovieSettings settings;
    settings.fileName = dir.file("m.mp4");
    settings.width = 33; // an odd side loses its last pixel
    settings.height = 16;
    settings.fps = 24; // 333.33 steps a frame
    MovieRecording movie;
    std::string error;
    ASSERT_TRUE(movie.open(run, settings, error)) << error;
    const std::vector<uint8_t> black(32 * 16 * 4, 0);
    // Frame steps are k × 8000 / 24 rounded, so 666.67 becomes 667 and 1666.67 becomes 1667.
    const long long expected[] = {0, 333, 667, 1000, 1333, 1667};
    for (long long k = 0; k < 6; ++k) {
        if (k > 0)
            movie.stepToNextFrame();
        EXPECT_EQ(running.sampleCounter, expected[k]) << "frame " << k;
        // The stride is 32 × 4 bytes: 32 pixels of four bytes each, the width left after the odd
        // 33.
        ASSERT_TRUE(movie.addPicture(black.data(), 32 * 4, true));
    }
    // The last frame's time on screen, as a run to its end steps it.
    EXPECT_EQ(movie.step(2000 - movie.steps()), 2000 - 1667);
    ASSERT_TRUE(movie.finish(error)) << error;
    run.close();

    if (!movieprobe::available())
        GTEST_SKIP() << "ffprobe is not installed; the file is not read back";
    const auto streams = movieprobe::streams(settings.fileName);
    const auto video = movieprobe::streamsOf(streams, "video");
    const auto audio = movieprobe::streamsOf(streams, "audio");
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    // Six pictures were added, so the probe must count six decoded video frames at the even width.
    EXPECT_EQ(movieprobe::number(video[0], "nb_read_frames"), 6);
    EXPECT_EQ(movieprobe::number(video[0], "width"), 32);
    EXPECT_EQ(video[0].at("r_frame_rate"), "24/1");
    // Six frames at 24 per second: 2000 steps, cut to the pictures' 0.25 s.
    EXPECT_NEAR(movieprobe::number(audio[0], "duration"), 0.25, 1.0 / 24);
}

TEST(MovieRecording, AMovieEndedBeforeItsFirstPictureLeavesNoFileAndNoTaps)
{
    TemporaryDirectory dir;
    SimulationModel edited;
    makeRoom(edited, dir, [](SimulationModel&) {});
    SimulationModel running;
    SimulationRun run(running);
    ScriptedInteraction interaction;
    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    MovieSettings settings;
    settings.fileName = dir.file("m.mp4");
    settings.width = 16;
    settings.height = 16;
    MovieRecording movie;
    std::string error;
    ASSERT_TRUE(movie.open(run, settings, error)) << error;
    // Opening already puts a tap on output 0, before any picture; finishing must take it off
    // again.
    EXPECT_NE(running.outputs[0].tap, nullptr);
    EXPECT_TRUE(movie.finish(error)) << error;
    // With no picture, finish still succeeds: the movie closes, its file is gone and the tap is
    // removed.
    EXPECT_FALSE(movie.isOpen());
    EXPECT_FALSE(std::filesystem::exists(settings.fileName));
    EXPECT_EQ(running.outputs[0].tap, nullptr);
    // Nothing but the sound file is left in the movie's directory.
    long long files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 3); // the three outputs' sound files
    run.close();
}

TEST(MovieSoundtrack, IsTheSoundFileOfItsOutputBeforeTheFilesOneGain)
{
    using Arrange = std::function<void(SimulationModel&)>;
    // join makes `output` a channel of `owner`'s file. It marks the output joined, points it at
    // the owner and appends it as the owner's last channel (position -1).
    const auto join = [](SimulationModel& m, int output, int owner) {
        m.outputs[static_cast<size_t>(output)].destination = OutputDestination::kJoined;
        m.outputs[static_cast<size_t>(output)].output = owner;
        m.outputs[static_cast<size_t>(owner)].addChannel(output, -1);
    };
    const struct {
        const char* name;
        Arrange arrange;
        int output;                  // whose soundtrack
        const char* file;            // the file it must equal
        int channels;
    } cases[] = {
        {"each output its own file, normalised by all", [](SimulationModel&) {}, 1, "out1.wav", 1},
        {"normalised by itself", [](SimulationModel& m) { m.outputs[0].normalize = OutputNormalization::kThisOutput; }, 0,
         "out0.wav", 1},
        {"a constant factor", [](SimulationModel& m) { m.outputs[2].normalize = OutputNormalization::kNone; }, 2,
         "out2.wav", 1},
        {"a stereo file of two outputs", [&](SimulationModel& m) { join(m, 1, 0); }, 0, "out0.wav", 2},
        {"a joined output gives its owner's file",
         [&](SimulationModel& m) {
             join(m, 1, 0);
             join(m, 2, 0);
             m.outputs[2].normalize = OutputNormalization::kThisOutput;
         },
         2, "out0.wav", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        SimulationModel edited;
        makeRoom(edited, dir, c.arrange);
        SimulationModel running;
        SimulationRun run(running);
        ScriptedInteraction interaction;
        ASSERT_FALSE(run.prepare(edited, smallGrid())) << (interaction.errors.empty() ? "" : interaction.errors[0]);
        MovieSoundtrack sound;
        // attach returns an empty string on success; 700 is the room of the taps, and no piece
        // below is longer than that.
        ASSERT_EQ(sound.attach(run, c.output, 700), "");
        ASSERT_EQ(sound.channels(), c.channels);
        EXPECT_EQ(sound.sampleRate(), 8000.0);
        std::vector<float> taken;
        // Steps in pieces that do not fit the taps' room evenly.
        for (const int frames : {700, 1, 699, 650, 700, 250}) {
            // advance returns the frames it ran; the pieces sum to 3000, the length the file must
            // have.
            ASSERT_EQ(run.advance(frames), frames);
            // take returns the frames tapped since the last take, here always the piece just run,
            // and interleaved() holds them channel by channel.
            const int got = sound.take();
            ASSERT_EQ(got, frames);
            taken.insert(taken.end(), sound.interleaved(), sound.interleaved() + got * c.channels);
        }
        // The gains are read only after the last step. The written file is scaled once at the end,
        // so only the final factors map every tapped value onto it.
        const std::vector<double> gains = sound.gains();
        ASSERT_EQ(gains.size(), static_cast<size_t>(c.channels));
        sound.detach();
        run.close();

        const WrittenFile file = readWritten(dir.file(c.file));
        ASSERT_TRUE(file.opened);
        ASSERT_EQ(file.info.channels, c.channels);
        ASSERT_EQ(file.info.frames, 3000);
        double loudest = 0.0;
        for (int i = 0; i < 3000; ++i) {
            for (int ch = 0; ch < c.channels; ++ch) {
                const double tapped = taken[static_cast<size_t>(i * c.channels + ch)];
                const double written = file.at(i, ch);
                // The bound is 1e-6 absolute plus 1e-6 relative, so loud samples are not held to
                // an absolute bound alone.
                EXPECT_NEAR(written, gains[static_cast<size_t>(ch)] * tapped, 1e-6 + 1e-6 * std::fabs(written))
                    << "frame " << i << ", channel " << ch;
                loudest = std::max(loudest, std::fabs(written));
            }
        }
        // A silent room would let every comparison hold with zeros, so the file must reach at
        // least 0.01.
        EXPECT_GT(loudest, 0.01) << "the room was silent";
    }
}

TEST(MovieSoundtrack, RefusesOutputsItCannotListenTo)
{
    TemporaryDirectory dir;
    SimulationModel edited;
    // An output with no channels writes no file, and attach must refuse it.
    makeRoom(edited, dir, [](SimulationModel& m) { m.outputs[1].channelCount = 0; });
    SimulationModel running;
    SimulationRun run(running);
    ScriptedInteraction interaction;
    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    MovieSoundtrack sound;
    // Valid indexes run from 0 to 2. The optional last argument is added to the index shown in the
    // message, so output 3 is named 4 when it is 1.
    EXPECT_EQ(sound.attach(run, 3, 100), "output 3 does not exist (the model has 3 outputs)");
    EXPECT_EQ(sound.attach(run, 3, 100, 1), "output 4 does not exist (the model has 3 outputs)");
    EXPECT_EQ(sound.attach(run, -1, 100), "output -1 does not exist (the model has 3 outputs)");
    EXPECT_EQ(sound.attach(run, 1, 100), "output 1 writes no sound file");
    // Every refusal leaves the soundtrack unattached and, as checked below, no tap on any output.
    EXPECT_FALSE(sound.isAttached());
    // Nothing listens after a refusal: the outputs have no taps.
    for (const OutputPoint& output : running.outputs)
        EXPECT_EQ(output.tap, nullptr);
    run.close();
}
