// mero3k-render --movie as a user runs it, with no display: the MP4's
// streams, its sound against the sound file of the same run, slow motion,
// an interrupted movie, and the movie options it refuses before any work.

#include "Mero3KDoc.h"
#include "MovieProbe.h"
#include "RenderProgram.h"
#include "SimulationModel.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// No display of any kind: the movie is drawn by EGL without one.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY";

// Fixture for running the renderer with no display. Each test gets its own TemporaryDirectory, and
// the tests expect relative names such as m.mp4 and out.wav to appear in it.
class MovieCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here probes or decodes the MP4 with movieprobe, so the whole fixture is
        // skipped rather than failed when those tools are missing.
        if (!movieprobe::available())
            GTEST_SKIP() << "ffprobe and ffmpeg (Debian's ffmpeg) are not installed";
    }

    CommandRun run(const std::string& arguments, int seconds = 300)
    {
        // Passes the seconds value and the kNoDisplay prefix on to runRenderer, so every movie run
        // goes through EGL with DISPLAY and WAYLAND_DISPLAY unset.
        return runRenderer(dir, arguments, seconds, kNoDisplay);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

    // A document with a small mesh and one output point; `change` adjusts it.
    std::string document(const std::string& name, const std::function<void(Mero3KDoc&)>& change = {})
    {
        Mero3KDoc doc;
        // The document is reset before any field is changed, so the values set below start from
        // the defaults.
        doc.reset();
        doc.settings.net.resolution = 16;
        // A resolution of 16 and at most 200 harmonics keep each simulated step cheap. The single
        // output out.wav gives the tests a sound file whose presence shows that a run happened.
        doc.model->maxHarmonics = 200;
        doc.model->outputCount = 1;
        doc.model->outputs[0].fileName = "out.wav";
        // `change` runs last, so it can override any of the values set above.
        if (change)
            change(doc);
        const std::string path = dir.file(name);
        // A failed save is reported but does not stop the test; the path is returned anyway, and
        // the run then fails on the missing model.
        EXPECT_TRUE(doc.saveAs(QString::fromStdString(path))) << doc.lastError().text().toStdString();
        return path;
    }

    TemporaryDirectory dir;
};

// Returns the interleaved samples of a sound file, frames times channels long. On an open failure
// it returns an empty vector and leaves `channels` as the caller set it. The samples are read as
// doubles and narrowed to float, the type movieprobe::sound returns.
std::vector<float> soundFileSamples(const std::string& path, int& channels)
{
    SoundFile file;
    if (!file.openRead(path))
        return {};
    channels = file.info().channels;
    std::vector<double> samples(static_cast<size_t>(file.info().frames * channels));
    file.readFrames(samples.data(), file.info().frames);
    return {samples.begin(), samples.end()};
}

// Returns the integer that follows the first occurrence of `word`, or -1 if `word` is absent.
// atoll stops at the first non-digit and yields 0 if no digit follows, so "holds 42 of 15000" with
// word "holds " gives 42.
long long numberAfter(const std::string& text, const std::string& word)
{
    const size_t at = text.find(word);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + word.size());
}

} // namespace

TEST_F(MovieCommand, TwoSecondsOfTheStereoExampleMakeFiftyFramesAndTheirSound)
{
    // The single quotes keep a source path with spaces as one shell argument; MERO3K_SOURCE_DIR
    // joins the literal by string concatenation.
    const CommandRun result = run("--seconds 2 --movie m.mp4 '" MERO3K_SOURCE_DIR "/examples/rectangle-stereo.m3k'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 50 frames are 2 s at the default 25 frames per second.
    EXPECT_NE(result.out.find("movie written: m.mp4, 50 frames at 25 frames per second, 720 x 576 pixels, "
                              "the sound of output 0 (2 channels)"),
              std::string::npos)
        << result.out;

    const auto streams = movieprobe::streams(dir.file("m.mp4"));
    const auto video = movieprobe::streamsOf(streams, "video");
    const auto audio = movieprobe::streamsOf(streams, "audio");
    // Exactly one video and one audio stream: no extra tracks may appear.
    ASSERT_EQ(streams.size(), 2u);
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(video[0].at("codec_name"), "h264");
    EXPECT_EQ(video[0].at("r_frame_rate"), "25/1");
    EXPECT_EQ(movieprobe::number(video[0], "nb_read_frames"), 50);
    EXPECT_EQ(movieprobe::number(video[0], "width"), 720);
    EXPECT_EQ(movieprobe::number(video[0], "height"), 576);
    EXPECT_EQ(audio[0].at("codec_name"), "aac");
    EXPECT_EQ(movieprobe::number(audio[0], "channels"), 2);
    // The soundtrack may differ from 2 s by at most one frame period, 0.04 s.
    EXPECT_NEAR(movieprobe::number(audio[0], "duration"), 2.0, 1.0 / 25);

    // The soundtrack is the sound file of the same run, channel by channel.
    int channels = 0;
    // The run also writes the example's own sound file into dir, and the soundtrack is compared
    // against it.
    const std::vector<float> wav = soundFileSamples(dir.file("rectangle-stereo.wav"), channels);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(wav.size(), 2u * 44100u);
    const std::vector<float> decoded = movieprobe::sound(dir.file("m.mp4"));
    // The decoded track may lack up to 1024 frames per channel, the length of one AAC frame.
    ASSERT_GE(decoded.size(), wav.size() - 2u * 1024u);
    for (int c = 0; c < 2; ++c) {
        // Correlation rather than equality, because the AAC coding changes the samples but must
        // keep each channel's waveform; 0.99 fails on swapped or silent channels.
        const double r = movieprobe::correlation(decoded, wav, 2, c, 44100);
        EXPECT_GE(r, 0.99) << "channel " << c;
    }
}

TEST_F(MovieCommand, TheSoundFilesOfARunWithAMovieAreThoseOfARunWithout)
{
    // The same document runs twice. The first sound file is renamed so the second run cannot
    // overwrite it.
    const std::string model = document("small.m3k");
    ASSERT_EQ(run("--seconds 0.3 '" + model + "'").exitCode, 0);
    std::filesystem::rename(dir.file("out.wav"), dir.file("plain.wav"));
    ASSERT_EQ(run("--seconds 0.3 --size 64x48 --movie m.mp4 '" + model + "'").exitCode, 0);
    // Byte equality: drawing a movie must not change the simulation or its sound file.
    EXPECT_EQ(readFile(dir.file("out.wav")), readFile(dir.file("plain.wav")));
}

TEST_F(MovieCommand, FramesFollowTheFrameRateAndTheSpeed)
{
    const std::string model = document("small.m3k");
    // At 22050 frames per second: 0.4 s are 8820 steps.
    const struct {
        const char* arguments;
        int frames;           // round(k * 22050 / fps * speed) below 8820
        double duration;      // of the soundtrack, s; 0 for none
        const char* note;
    } cases[] = {
        {"--fps 10", 4, 0.4, "the sound of output 0 (1 channel)"},
        {"--fps 30", 12, 0.4, "the sound of output 0 (1 channel)"},
        {"--movie-speed 0.5", 20, 0.0, "runs 2 times slower than the simulation, so it has no sound"},
        {"--movie-speed 0.5 --movie-audio 0", 20, 0.8, "slowed by the movie's factor: it plays 2 times as long and 1.00 octaves lower"},
        {"--movie-speed 2 --movie-audio 0", 5, 0.2, "sped up by the movie's factor: it plays 2 times as fast and 1.00 octaves higher"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The previous case's movie is removed so that a run which writes nothing cannot pass on a
        // stale file.
        std::filesystem::remove(dir.file("m.mp4"));
        const CommandRun result = run(std::string("--seconds 0.4 --size 64x48 --movie m.mp4 ") + c.arguments + " '"
                                      + model + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(c.note), std::string::npos) << result.out;
        const auto streams = movieprobe::streams(dir.file("m.mp4"));
        const auto video = movieprobe::streamsOf(streams, "video");
        const auto audio = movieprobe::streamsOf(streams, "audio");
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(movieprobe::number(video[0], "nb_read_frames"), c.frames);
        const double fps = movieprobe::number(video[0], "r_frame_rate");
        // A duration of 0 marks the slowed movie without --movie-audio, which must have no audio
        // stream at all.
        if (c.duration == 0.0) {
            EXPECT_TRUE(audio.empty());
        } else {
            ASSERT_EQ(audio.size(), 1u);
            // The sound lasts as long as the pictures, to one frame.
            EXPECT_NEAR(movieprobe::number(audio[0], "duration"), c.duration, 1.0 / fps);
            // Checks the table itself: frames divided by fps must match the expected duration, for
            // example 20 / 25 = 0.8.
            EXPECT_NEAR(c.frames / fps, c.duration, 1.0 / fps);
        }
    }
}

TEST_F(MovieCommand, BadMovieOptionsAreRefusedBeforeAnyWork)
{
    const std::string model = document("small.m3k");
    // Each refusal needs its exit code (5 for an unwritable destination, 2 for a bad argument),
    // its message on stderr, nothing on stdout and neither output file.
    const struct {
        const char* arguments;
        int exitCode;
        const char* said;
    } cases[] = {
        {"--movie no/such/dir/m.mp4", 5, "cannot write 'no/such/dir/m.mp4'"},
        {"--movie . ", 5, "cannot write '.'"},
        {"--movie m.mp4 --size 0x48", 2, "--size needs a width and a height in pixels"},
        {"--movie m.mp4 --size 64x0", 2, "--size needs a width and a height in pixels"},
        {"--movie m.mp4 --size 64", 2, "--size needs a width and a height in pixels"},
        {"--movie m.mp4 --size 100000x48", 2, "is larger than the OpenGL here draws"},
        {"--movie m.mp4 --fps 0", 2, "--fps needs a whole number of frames per second from 1 to 1000"},
        {"--movie m.mp4 --fps 2.5", 2, "--fps needs a whole number"},
        {"--movie m.mp4 --movie-speed 0", 2, "--movie-speed needs a number"},
        {"--movie m.mp4 --movie-audio 1", 2, "--movie-audio 1: there is no such output; the model's outputs are numbered 0 to 0"},
        {"--movie m.mp4 --movie-audio x", 2, "--movie-audio needs an output number"},
        {"--fps 25", 2, "--fps goes with --movie FILE"},
        {"--movie-audio 0", 2, "--movie-audio goes with --movie FILE"},
        {"--movie m.mp4 --save-as x.m3k", 2, "--movie needs a run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun result = run(std::string("--seconds 0.2 ") + c.arguments + " '" + model + "'");
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
        // out.wav is the document's output, so its absence shows that the simulation never
        // started.
        EXPECT_FALSE(exists("out.wav")) << "the run started";
        EXPECT_FALSE(exists("m.mp4"));
    }
}

TEST_F(MovieCommand, AnInterruptedMovieHoldsTheFramesDoneAndTheirSound)
{
    // The renderer is forked and exec'd directly instead of through runRenderer, so the test can
    // signal it mid-run.
    const std::string model = document("long.m3k");
    const std::string err = dir.file("stderr.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Distinct exit codes 99 (chdir failed) and 98 (exec failed) tell setup failures apart
        // from the renderer's own codes.
        if (chdir(dir.path().c_str()) != 0)
            _exit(99);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // stderr goes to a file so the interruption summary can be parsed after the child ends.
        std::freopen(err.c_str(), "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        // 600 s at 25 fps is 15000 frames, far more than the child can finish before it is
        // interrupted.
        execl(MERO3K_RENDER, MERO3K_RENDER, "--threads", "1", "--seconds", "600", "--size", "64x48", "--movie",
              "m.mp4", model.c_str(), static_cast<char*>(nullptr));
        _exit(98);
    }
    // Interrupt once the sound file has some blocks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code error;
    // Polls every 20 ms, for at most 60 s, until out.wav exceeds 40000 bytes. The error_code
    // overload does not throw while the file does not yet exist. When the deadline passes, the
    // child is signalled anyway.
    while (std::chrono::steady_clock::now() < deadline
           && !(std::filesystem::file_size(dir.file("out.wav"), error) > 40000 && !error))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The renderer must catch SIGINT and exit normally with 130, not die by the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);

    const std::string said = readFile(err);
    const long long pictures = numberAfter(said, "the movie 'm.mp4' holds ");
    EXPECT_GT(pictures, 10) << said;
    EXPECT_NE(said.find(" of 15000 frames"), std::string::npos) << said;
    const auto streams = movieprobe::streams(dir.file("m.mp4"));
    const auto video = movieprobe::streamsOf(streams, "video");
    const auto audio = movieprobe::streamsOf(streams, "audio");
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(movieprobe::number(video[0], "nb_read_frames"), pictures);
    // The sound ends within the last frame's time on screen.
    const double sound = movieprobe::number(audio[0], "duration");
    // The sound must end within the last picture's time on screen, with 1 ms of slack. For 40
    // pictures that is between 1.56 s and 1.6 s.
    EXPECT_LE(sound, pictures / 25.0 + 0.001);
    EXPECT_GE(sound, (pictures - 1) / 25.0 - 0.001);
}
