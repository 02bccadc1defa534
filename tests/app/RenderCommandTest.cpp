// The mero3k-render program as a user runs it: arguments, exit codes,
// messages and the files it leaves.

#include "Mero3KDoc.h"
#include "RenderProgram.h"
#include "SimulationModel.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Fixture whose tests run the renderer with runRenderer's defaults inside a fresh
// TemporaryDirectory. Each test writes the documents it needs into that directory.
class RenderCommand : public ::testing::Test {
protected:
    CommandRun run(const std::string& arguments) { return runRenderer(dir, arguments); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

    // A document with a small mesh; `change` adjusts its model.
    std::string document(const std::string& name, const std::function<void(SimulationModel&)>& change)
    {
        Mero3KDoc doc;
        doc.reset();
        doc.settings.net.resolution = 8;
        // The model is changed after reset and the resolution of 8, so `change` acts on defaults.
        change(*doc.model);
        const std::string path = dir.file(name);
        // A failed save is reported, and the path is still returned.
        EXPECT_TRUE(doc.saveAs(QString::fromStdString(path))) << doc.lastError().text().toStdString();
        return path;
    }

    TemporaryDirectory dir;
};

TEST_F(RenderCommand, RefusesRunsLongerThanTheStepCounterAtOnce)
{
    // The default model runs at 22050 frames per second: 100000 s are some
    // 2.2e9 frames, past the counter's 2^31 - 2.
    for (const char* arguments : {"--frames 2147483647", "--frames 9000000000000000", "--seconds 100000"}) {
        const CommandRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments;
        EXPECT_NE(result.err.find("longer than the longest run, 2147483646 frames"), std::string::npos)
            << arguments << result.err;
        // A refused argument prints nothing on stdout.
        EXPECT_TRUE(result.out.empty()) << arguments;
    }
}

TEST_F(RenderCommand, RefusesBadArgumentsWithCodeTwo)
{
    // Each entry breaks one rule: a missing or non-numeric value, a negative count, NaN, both
    // --frames and --seconds, an unknown option, two models, or --quiet with --verbose. The last
    // three are options given without what they need.
    for (const char* arguments : {"--frames", "--frames abc", "--frames -3", "--seconds nan", "--seconds -1",
                                  "--frames 10 --seconds 1", "--bogus", "a.m3k b.m3k", "--quiet --verbose",
                                  "--save-as", "--matlab", "--no-plot"}) {
        const CommandRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments;
        EXPECT_NE(result.err.find("mero3k-render: "), std::string::npos) << arguments;
        EXPECT_TRUE(result.out.empty()) << arguments;
    }
}

TEST_F(RenderCommand, HelpAndVersionSucceed)
{
    const CommandRun help = run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: mero3k-render"), std::string::npos);
    const CommandRun version = run("--version");
    EXPECT_EQ(version.exitCode, 0);
    // rfind with a start of 0 is a starts-with test: the version line must begin with the program
    // name.
    EXPECT_EQ(version.out.rfind("mero3k-render ", 0), 0u);
}

TEST_F(RenderCommand, UnreadableModelsGiveCodeThree)
{
    std::ofstream(dir.file("broken.m3k")) << "<mero3k><net><resolution>12</net></mero3k>";
    std::ofstream(dir.file("broken.mbr")) << "<mero3K> <physics> 1 1 0 0";
    // Files that hold no model are refused, not run as the default model.
    std::ofstream(dir.file("empty.mbr")).flush();
    // The length 16 is needed because the literal holds NUL bytes; without it the string would
    // stop after RIFF.
    std::ofstream(dir.file("pluck.mbr")) << std::string("RIFF\0\0\0\0WAVEfmt ", 16);
    std::ofstream(dir.file("document.mbr")) << "<mero3k>\n<net>\n</net>\n</mero3k>\n";
    // A missing file, malformed XML, a truncated file, an empty file, a WAV header and a document
    // under the .mbr name all give code 3 with the same message.
    for (const char* name : {"missing.m3k", "broken.m3k", "broken.mbr", "empty.mbr", "pluck.mbr", "document.mbr"}) {
        const CommandRun result = run(name);
        EXPECT_EQ(result.exitCode, 3) << name;
        EXPECT_NE(result.err.find("cannot read the model"), std::string::npos) << name << result.err;
    }
}

TEST_F(RenderCommand, UnopenableOutputGivesCodeFour)
{
    const std::string path = document("nowhere.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        model.outputCount = 1;
        model.outputs[0].fileName = "no/such/directory/out.wav";
    });
    // An output in a directory that does not exist gives code 4, and the message names the path.
    const CommandRun result = run("--frames 10 nowhere.m3k");
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(result.err.find("no/such/directory/out.wav"), std::string::npos) << result.err;
}

TEST_F(RenderCommand, DefaultModelWithOneOutputWritesAValidWaveFile)
{
    // With one output and no file name set, the model writes mero3K_out.wav, as the summary line
    // checked below states.
    const std::string path = document("default.m3k", [](SimulationModel& model) { model.outputCount = 1; });
    const CommandRun result = run("--frames 500 default.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("108929 harmonics, 500 steps"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("files written: mero3K_out.wav"), std::string::npos) << result.out;

    SoundFile wav;
    ASSERT_TRUE(wav.openRead(dir.file("mero3K_out.wav")));
    EXPECT_EQ(wav.info().frames, 500);
    // The default model runs at 22050 frames per second and writes one channel.
    EXPECT_EQ(wav.info().sampleRate, 22050);
    EXPECT_EQ(wav.info().channels, 1);

    // The built-in checks come first, so skipping for a missing soxi still leaves them counted.
    if (std::system("command -v soxi >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soxi (sox) is not installed";
    EXPECT_EQ(std::system(("soxi '" + dir.file("mero3K_out.wav") + "' >/dev/null 2>&1").c_str()), 0);
}

TEST_F(RenderCommand, AliasingAnswerFollowsKeepRate)
{
    document("fast.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        // A cutoff of 15000 lies above 11025, half the default 22050 rate. The summary must report
        // the raised rate, and --keep-rate must keep that message off both streams.
        model.cutoffFrequency = 15000;
    });
    // The summary tells from which rate to which.
    const CommandRun raised = run("--frames 10 fast.m3k");
    ASSERT_EQ(raised.exitCode, 0) << raised.err;
    EXPECT_NE(raised.out.find("sample rate was raised from 22050 to "), std::string::npos) << raised.out;

    const CommandRun kept = run("--keep-rate --frames 10 fast.m3k");
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.out.find("sample rate was raised"), std::string::npos) << kept.out;
    EXPECT_EQ(kept.err.find("sample rate was raised"), std::string::npos) << kept.err;
}

TEST_F(RenderCommand, VerboseLetsDiagnosticsThroughAndQuietSilencesAll)
{
    document("small.m3k", [](SimulationModel& model) { model.sizeX = model.sizeY = 1.0; });
    // --verbose passes the engine's own diagnostics to stderr.
    const CommandRun verbose = run("--verbose --frames 101 small.m3k");
    ASSERT_EQ(verbose.exitCode, 0);
    EXPECT_NE(verbose.err.find("Total number of Harmonics: "), std::string::npos);
    EXPECT_NE(verbose.err.find("Restenergie E100 = "), std::string::npos);

    // A plain run keeps those diagnostics off stderr and still prints the summary with its
    // real-time factor.
    const CommandRun plain = run("--frames 101 small.m3k");
    EXPECT_EQ(plain.err.find("Total number of Harmonics"), std::string::npos);
    EXPECT_NE(plain.out.find("real-time factor"), std::string::npos);

    // --quiet leaves both streams empty on success.
    const CommandRun quiet = run("--quiet --frames 101 small.m3k");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.out.empty());
    EXPECT_TRUE(quiet.err.empty());
}

TEST_F(RenderCommand, SaveAsWritesTheLoadedDocumentWithoutRunning)
{
    const std::string original = document("source.m3k", [](SimulationModel& model) {
        model.shape = 3;
        model.outputCount = 1;
        model.outputs[0].fileName = "must-not-appear.wav";
    });
    // --save-as copies the document byte for byte and does not run it, so the output named in it
    // never appears.
    const CommandRun result = run("--save-as copy.m3k source.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(dir.file("copy.m3k")), readFile(original));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("must-not-appear.wav"))));

    // Without a model, --save-as writes the default document, whose shape is 1 where the source
    // used 3.
    const CommandRun defaults = run("--save-as new.m3k");
    ASSERT_EQ(defaults.exitCode, 0);
    Mero3KDoc doc;
    doc.reset();
    ASSERT_TRUE(doc.load(QString::fromStdString(dir.file("new.m3k"))));
    EXPECT_EQ(doc.model->shape, 1);

    // An unwritable --save-as destination gives code 5.
    const CommandRun unwritable = run("--save-as no/such/dir/x.m3k source.m3k");
    EXPECT_EQ(unwritable.exitCode, 5);
}

TEST_F(RenderCommand, MatlabExportIsWritten)
{
    document("small.m3k", [](SimulationModel& model) { model.sizeX = model.sizeY = 1.0; });
    const CommandRun result = run("--frames 50 --matlab field.m small.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string script = readFile(dir.file("field.m"));
    // The export holds a 16 by 16 grid, indexed 0 to 15, and the mesh plot of it.
    EXPECT_NE(script.find("[x1_wf,x2_wf] = meshgrid( (0:15), (0:15));"), std::string::npos);
    EXPECT_NE(script.find("mesh( x1_wf, x2_wf, y_wf);"), std::string::npos);

    const CommandRun unwritable = run("--frames 5 --matlab no/such/dir/f.m small.m3k");
    EXPECT_EQ(unwritable.exitCode, 5);
}

TEST_F(RenderCommand, NoPlotLeavesAScriptThatOctaveLoadsWithoutADisplay)
{
    document("small.m3k", [](SimulationModel& model) { model.sizeX = model.sizeY = 1.0; });
    // With --no-plot, the script keeps the y_wf data and drops every plotting call checked below.
    const CommandRun result = run("--frames 50 --matlab field.m --no-plot small.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string script = readFile(dir.file("field.m"));
    EXPECT_NE(script.find("y_wf = ["), std::string::npos) << script.substr(0, 400);
    for (const char* plotting : {"mesh(", "plot3(", "xlabel(", "set( gca"})
        EXPECT_EQ(script.find(plotting), std::string::npos) << plotting;

    // Loading in Octave is optional; the text checks above still count without it.
    if (std::system("command -v octave-cli >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU Octave (octave-cli) is not installed; the script is not loaded";
    // As on a machine without a display: no DISPLAY, no window system.
    const std::string printed = dir.file("octave.txt");
    // Octave runs in dir, so the relative source('field.m') finds the script; its output and
    // errors go to octave.txt for the failure message.
    const std::string command = "cd '" + dir.path().string()
        + "' && env -u DISPLAY -u WAYLAND_DISPLAY octave-cli --no-window-system --quiet --norc --eval "
          "\"source('field.m'); disp(size(y_wf))\" > '" + printed + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(printed);
    // disp(size(y_wf)) prints the two dimensions, 16 and 16, separated by spaces.
    EXPECT_NE(readFile(printed).find("16   16"), std::string::npos) << readFile(printed);
}

TEST_F(RenderCommand, AModelWithoutOutputPointsSaysThereIsNothingToWrite)
{
    const struct {
        int outputs;
        bool warned;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs);
        // Each case rewrites model.m3k with its own output count.
        document("model.m3k", [&c](SimulationModel& model) {
            model.sizeX = model.sizeY = 1.0;
            model.outputCount = c.outputs;
        });
        const CommandRun result = run("--frames 20 model.m3k");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const bool warned = result.err.find("mero3k-render: warning: the model has no output points, so there is "
                                            "nothing to write; add one in the Output dialog or in the document's "
                                            "<output> section\n")
                            != std::string::npos;
        EXPECT_EQ(warned, c.warned) << result.err;
        EXPECT_EQ(result.out.find("files written: none") != std::string::npos, c.outputs == 0) << result.out;
    }
}

} // namespace

namespace {

// The number after `word` in `text`, or -1.
long long numberAfter(const std::string& text, const std::string& word)
{
    // atoll reads the digits after `word` and gives 0 if none follow; a missing `word` gives -1.
    const size_t at = text.find(word);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + word.size());
}

} // namespace

TEST_F(RenderCommand, OptionsTakeTheirValueWithOrWithoutAnEqualsSign)
{
    document("small.m3k", [](SimulationModel& model) { model.sizeX = model.sizeY = 1.0; });
    // The equals form, the spaced form and an option after the model must all parse alike. 0.01 s
    // at 22050 frames per second is 220.5, reported as 221 steps.
    for (const char* arguments : {"--seconds=0.01 small.m3k", "--seconds 0.01 small.m3k", "small.m3k --seconds=0.01"}) {
        const CommandRun result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << arguments << result.err;
        EXPECT_NE(result.out.find(" harmonics, 221 steps, "), std::string::npos) << arguments << result.out;
    }
    // --frames and --threads accept the equals form too; --frames=x is refused with code 2.
    const CommandRun frames = run("--frames=37 --threads=1 small.m3k");
    ASSERT_EQ(frames.exitCode, 0) << frames.err;
    EXPECT_NE(frames.out.find(" harmonics, 37 steps, "), std::string::npos) << frames.out;
    EXPECT_EQ(run("--frames=x small.m3k").exitCode, 2);

    // -h and -v behave like --help and --version.
    const CommandRun help = run("-h");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: mero3k-render"), std::string::npos);
    const CommandRun version = run("-v");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("mero3k-render ", 0), 0u);
}

TEST_F(RenderCommand, DocumentWarningsArePrintedAndStrictRefusesThem)
{
    document("base.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        model.outputCount = 1;
    });
    // A misspelt element and a value with a unit on lines of their own.
    std::string text = readFile(dir.file("base.m3k"));
    const std::string anchor = "<algorithm>\n";
    const size_t at = text.find(anchor);
    ASSERT_NE(at, std::string::npos);
    // Two lines are inserted right after <algorithm>: an element the reader does not know and a
    // value written with a decimal comma.
    text.insert(at + anchor.size(), "<samplerat>44100</samplerat>\n   <cutofffrequency>4,41e4</cutofffrequency>\n");
    std::ofstream(dir.file("typos.m3k")) << text;
    // If n newlines precede the anchor, the anchor is on line n + 1 and the first inserted line is
    // n + 2. The second is indented by 3 spaces plus the 17 characters of <cutofffrequency>, so
    // its value starts at column 21.
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;

    const CommandRun plain = run("--frames 20 typos.m3k");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.err.find("mero3k-render: warning: typos.m3k, line " + std::to_string(line)
                             + ", column 1, <model/algorithm/samplerat>: Unknown element <samplerat>"),
              std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("typos.m3k, line " + std::to_string(line + 1)
                             + ", column 21, <model/algorithm/cutofffrequency>: \"4,41e4\" is not a value"),
              std::string::npos) << plain.err;
    // Warnings alone do not stop the run; its sound file is removed so the strict case below can
    // show that no run happened.
    EXPECT_TRUE(exists("mero3K_out.wav"));
    std::filesystem::remove(dir.file("mero3K_out.wav"));

    // --quiet silences document warnings as well.
    const CommandRun quiet = run("--quiet --frames 20 typos.m3k");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
    std::filesystem::remove(dir.file("mero3K_out.wav"));

    // --strict turns the two warnings into a refusal with code 3, before any sound is written.
    const CommandRun strict = run("--strict --quiet --frames 20 typos.m3k");
    EXPECT_EQ(strict.exitCode, 3);
    EXPECT_NE(strict.err.find("<samplerat>"), std::string::npos) << strict.err;
    EXPECT_NE(strict.err.find("2 warning(s); --strict refuses it"), std::string::npos) << strict.err;
    EXPECT_FALSE(exists("mero3K_out.wav")) << "a refused model ran";

    // A document without warnings passes --strict and prints no warning.
    const CommandRun clean = run("--strict --frames 20 base.m3k");
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.err.find("warning"), std::string::npos) << clean.err;
}

TEST_F(RenderCommand, SummaryGivesThePreparationTimeAndSilentOutputs)
{
    // Output 0 hears the struck room; output 1 has no excitation at all to
    // hear once the only one is switched off, so every sample it writes is 0.
    document("two.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        model.outputCount = 2;
        model.outputs[0].fileName = "heard.wav";
        model.outputs[1].fileName = "quiet.wav";
    });
    document("none.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        model.excitationCount = 0;
        model.outputCount = 2;
        model.outputs[0].fileName = "heard.wav";
        model.outputs[1].fileName = "quiet.wav";
    });
    // The summary reports the preparation time, and an output that hears the excitation is not
    // called silent.
    const CommandRun heard = run("--frames 300 two.m3k");
    ASSERT_EQ(heard.exitCode, 0) << heard.err;
    EXPECT_NE(heard.out.find(" s preparation, "), std::string::npos) << heard.out;
    EXPECT_EQ(heard.out.find("every sample is 0"), std::string::npos) << heard.out;

    const CommandRun silent = run("--frames 300 none.m3k");
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    // Each silent output is named with its file, and a silent run reports no clipping.
    EXPECT_NE(silent.out.find("mero3k-render: output 0 (\"heard.wav\"): every sample is 0\n"), std::string::npos)
        << silent.out;
    EXPECT_NE(silent.out.find("mero3k-render: output 1 (\"quiet.wav\"): every sample is 0\n"), std::string::npos)
        << silent.out;
    EXPECT_EQ(silent.out.find("clipped"), std::string::npos) << silent.out;
}

TEST_F(RenderCommand, SummaryCountsTheSamplesClippedPerOutput)
{
    // A loud drive: without normalisation output 0 goes far beyond full
    // scale; output 1 hears the same field normalised and never clips.
    document("loud.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        Excitation& drive = model.excitations[0];
        drive.impulse = false;
        drive.generator = true;
        drive.frequency = 200.0;
        drive.generatorAmplitude = 1.0e6;
        model.outputCount = 2;
        model.outputs[0].fileName = "raw.wav";
        // Output 0 is written without normalisation so that a drive amplitude of 1e6 at 200 Hz
        // must clip.
        model.outputs[0].normalize = OutputNormalization::kNone;
        model.outputs[1].fileName = "normalised.wav";
    });
    const CommandRun loud = run("--frames 2000 loud.m3k");
    ASSERT_EQ(loud.exitCode, 0) << loud.err;
    // The clipped count is the number printed right after output 0's label in the summary.
    const long long clipped = numberAfter(loud.out, "output 0 (\"raw.wav\"): ");
    ASSERT_GT(clipped, 0) << loud.out;
    EXPECT_NE(loud.out.find(" samples clipped at full scale\n"), std::string::npos) << loud.out;
    // The normalised output must get no clipping line.
    EXPECT_EQ(loud.out.find("output 1 (\"normalised.wav\")"), std::string::npos) << loud.out;

    // Every clipped sample sits at full scale in the file, and no other does.
    SoundFile file;
    ASSERT_TRUE(file.openRead(dir.file("raw.wav")));
    // The buffer holds one value per frame, for the single channel the test expects of raw.wav.
    std::vector<double> samples(static_cast<size_t>(file.info().frames));
    ASSERT_EQ(file.readFrames(samples.data(), file.info().frames), file.info().frames);
    // std::abs makes the 32767/32768 threshold count samples at both the positive and the negative
    // limit. That count must equal the number the summary reported.
    const long long atFullScale = std::count_if(samples.begin(), samples.end(),
                                                [](double v) { return std::abs(v) >= 32767.0 / 32768.0; });
    EXPECT_EQ(atFullScale, clipped);
}

TEST_F(RenderCommand, AnInterruptedRenderLeavesCompleteFiles)
{
    document("long.m3k", [](SimulationModel& model) { model.outputCount = 1; });
    const struct {
        int signal;
        int exitCode;
        const char* said;
    } cases[] = {{SIGINT, 130, "interrupted after "}, {SIGTERM, 143, "terminated after "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // The previous case's sound file is removed so the size poll below waits for this run's
        // blocks.
        std::filesystem::remove(dir.file("mero3K_out.wav"));
        const std::string err = dir.file("stderr.txt");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(dir.path().c_str()) != 0)
                _exit(99);
            std::freopen(err.c_str(), "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            // 600 s at the default 22050 frames per second is 13230000 frames, far more than the
            // child reaches before the signal.
            execl(MERO3K_RENDER, MERO3K_RENDER, "--threads", "1", "--seconds", "600", "long.m3k",
                  static_cast<char*>(nullptr));
            _exit(98);
        }
        // Interrupt once the first blocks have reached the file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code error;
        // Waits, for at most 60 s, until the file exceeds 20000 bytes, so some blocks are on disk
        // when the signal arrives.
        while (std::chrono::steady_clock::now() < deadline
               && !(std::filesystem::file_size(dir.file("mero3K_out.wav"), error) > 20000 && !error))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);

        const std::string said = readFile(err);
        // The frame count in the message must match the file's header and, if soxi is present,
        // soxi's own count. Both show that the file was closed properly at the interruption.
        const long long frames = numberAfter(said, c.said);
        EXPECT_GT(frames, 10000) << said;
        EXPECT_NE(said.find(" of 13230000 frames; the sound files hold those frames: mero3K_out.wav"), std::string::npos)
            << said;
        SoundFile wav;
        ASSERT_TRUE(wav.openRead(dir.file("mero3K_out.wav")));
        EXPECT_EQ(wav.info().frames, frames);
        if (std::system("command -v soxi >/dev/null 2>&1") == 0) {
            const std::string soxi = dir.file("soxi.txt");
            ASSERT_EQ(std::system(("soxi -s '" + dir.file("mero3K_out.wav") + "' >'" + soxi + "'").c_str()), 0);
            EXPECT_EQ(std::atoll(readFile(soxi).c_str()), frames);
        }
    }
}

TEST_F(RenderCommand, AnUnwritableDestinationIsRefusedBeforeTheRun)
{
    document("small.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        model.outputCount = 1;
    });
    std::ofstream(dir.file("old.m")) << "% an earlier export\n";
    // An unwritable export or save destination, including the directory ".", gives code 5 before
    // the run. The model's sound file must not appear.
    for (const char* arguments : {"--frames 20 --matlab no/such/dir/f.m small.m3k", "--frames 20 --matlab . small.m3k",
                                  "--save-as no/such/dir/x.m3k small.m3k"}) {
        SCOPED_TRACE(arguments);
        const CommandRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 5);
        EXPECT_NE(result.err.find("mero3k-render: cannot write '"), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_FALSE(exists("mero3K_out.wav")) << "the run started";
    }
    // A writable destination is checked without a trace: a new one is not
    // left behind by a refused run, an existing one keeps its bytes.
    const CommandRun refused = run("--frames 20 --matlab new.m missing.m3k");
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_FALSE(exists("new.m"));
    const CommandRun kept = run("--frames 20 --matlab old.m missing.m3k");
    EXPECT_EQ(kept.exitCode, 3);
    EXPECT_EQ(readFile(dir.file("old.m")), "% an earlier export\n");
}

TEST_F(RenderCommand, AnExampleRunsFromAnotherDirectory)
{
    // The example is named by its absolute path, while its output wave-file-out.wav is expected in
    // dir.
    const CommandRun result = run("--frames 300 --threads 1 '" MERO3K_SOURCE_DIR "/examples/wave-file.m3k'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 300 frames of the example must not be all zeros.
    EXPECT_EQ(result.out.find("every sample is 0"), std::string::npos) << result.out;
    SoundFile wav;
    ASSERT_TRUE(wav.openRead(dir.file("wave-file-out.wav")));
    EXPECT_EQ(wav.info().frames, 300);
}

TEST_F(RenderCommand, ALatinOneDocumentRunsWithAWarningAndItsNames)
{
    document("utf8.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        model.outputCount = 1;
        model.outputs[0].fileName = "Aufnahme_Ger\xC3\xA4t.wav";
    });
    std::string text = readFile(dir.file("utf8.m3k"));
    // The UTF-8 "ä" is two bytes, C3 A4, so "Ger\xC3\xA4t" spans 6 bytes. It is replaced with the
    // single Latin-1 byte E4.
    const size_t at = text.find("Ger\xC3\xA4t");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 6, "Ger\xE4t");
    std::ofstream(dir.file("latin1.m3k")) << text;

    const CommandRun result = run("--frames 20 latin1.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The file is read as Latin-1 with a warning, and the output name comes out in UTF-8.
    EXPECT_NE(result.err.find("mero3k-render: warning: latin1.m3k: The file is not UTF-8 text; it was read as Latin-1"),
              std::string::npos) << result.err;
    EXPECT_TRUE(exists("Aufnahme_Ger\xC3\xA4t.wav"));
}

TEST_F(RenderCommand, AnOutputNeverOverwritesAFileThatIsNoSoundFile)
{
    std::ofstream(dir.file("victim.txt")) << "three years of work\n";
    const struct {
        const char* document;
        const char* output;
        const char* file; // must keep its bytes
    } cases[] = {{"victim.m3k", "victim.txt", "victim.txt"}, {"self.m3k", "self.m3k", "self.m3k"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        document(c.document, [&c](SimulationModel& model) {
            model.sizeX = model.sizeY = 1.0;
            model.outputCount = 1;
            model.outputs[0].fileName = c.output;
        });
        const std::string before = readFile(dir.file(c.file));
        const CommandRun result = run(std::string("--frames 20 ") + c.document);
        // Refusal is code 4, the message names the output, and the file keeps its bytes.
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_NE(result.err.find(std::string("mero3k-render: Output 0 would write its sound file \"") + c.output
                                  + "\" over "),
                  std::string::npos) << result.err;
        EXPECT_EQ(readFile(dir.file(c.file)), before);
    }

    // The previous run's recording is replaced as always.
    document("again.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        model.outputCount = 1;
        model.outputs[0].fileName = "take.wav";
    });
    // A sound file from an earlier run is replaced: the second run of 40 frames leaves 40 frames,
    // not 20.
    ASSERT_EQ(run("--frames 20 again.m3k").exitCode, 0);
    const CommandRun again = run("--frames 40 again.m3k");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    SoundFile wav;
    ASSERT_TRUE(wav.openRead(dir.file("take.wav")));
    EXPECT_EQ(wav.info().frames, 40);
}
