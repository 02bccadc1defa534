// mero3k-render on documents with hostile values and on files that cannot
// be read or written: each case ends in time with its exit code and message,
// and leaves no sound file that passes for a complete recording.

#include "Mero3KDoc.h"
#include "RenderProgram.h"
#include "SimulationModel.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Each test gets its own temporary directory. Documents are saved there, and the renderer runs
// there, so the relative names in the cases (out.wav, hostile.m3k) all resolve inside it.
class HostileCommand : public ::testing::Test {
protected:
    // Runs the renderer within 30 s; `shell` comes first (limits, for example).
    CommandRun run(const std::string& arguments, const std::string& shell = "")
    {
        // The 30 is the time limit in seconds named above. `shell` is passed through unchanged, so
        // a case can put a trap and a ulimit in front of the renderer's command.
        return runRenderer(dir, arguments, 30, shell);
    }

    // A small room with one output point; `change` makes it hostile.
    void document(const std::string& name, const std::function<void(Mero3KDoc&)>& change)
    {
        // The document is reset first, and the small valid room is set up with resolution 8 and
        // one output to out.wav. `change` runs last, so it can override any of these values. A
        // document that cannot be saved stops the test, because the renderer would then read a
        // stale file.
        Mero3KDoc doc;
        doc.reset();
        doc.settings.net.resolution = 8;
        SimulationModel& m = *doc.model;
        m.sizeX = 1.0;
        m.sizeY = 0.8;
        m.radius = 0.4;
        m.cutoffFrequency = 2000.0;
        m.outputCount = 1;
        m.outputs[0].fileName = "out.wav";
        change(doc);
        ASSERT_TRUE(doc.saveAs(QString::fromStdString(dir.file(name)))) << doc.lastError().text().toStdString();
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

    // A sound file that is there is complete: the frames asked for, all finite.
    void expectCompleteFile(const std::string& name, long long frames)
    {
        // The frame count must equal the number of frames asked for. Then every interleaved sample
        // (frames × channels) is read and must be finite, so a truncated file or one holding NaN
        // fails.
        SoundFile wav;
        ASSERT_TRUE(wav.openRead(dir.file(name))) << name;
        EXPECT_EQ(wav.info().frames, frames) << name;
        std::vector<double> samples(static_cast<size_t>(wav.info().frames * wav.info().channels));
        wav.readFrames(samples.data(), wav.info().frames);
        for (double s : samples)
            ASSERT_TRUE(std::isfinite(s)) << name;
    }

    TemporaryDirectory dir;
};

// The expected exit code, and a text that must occur in the output. For refusals that output is
// the error stream; for accepted runs it is the standard output.
struct Case {
    const char* name;
    std::function<void(Mero3KDoc&)> change;
    int exitCode;
    const char* message; // part of the error output
};

// Each entry turns one field of the valid room hostile. Every one expects exit code 4, and a
// message that names the document key or quotes the check's text. The wave-file buffer case also
// switches on a file source so that the buffer length is used. The expected text of the
// 100000-output case shows that records after the first share the file name mero3K_out.wav.
const Case refusals[] = {
    {"room length 0", [](Mero3KDoc& d) { d.model->sizeX = 0.0; }, 4, "model/physics/size/x"},
    {"negative room length", [](Mero3KDoc& d) { d.model->sizeY = -2.0; }, 4, "model/physics/size/y"},
    {"room length of 1e300 m", [](Mero3KDoc& d) { d.model->sizeY = 1e300; }, 4, "model/physics/size/y"},
    {"room length of 1e-300 m", [](Mero3KDoc& d) { d.model->sizeX = 1e-300; }, 4, "must lie in 1e-06 to 1e+06 m"},
    {"circle of radius 0", [](Mero3KDoc& d) { d.model->shape = 2; d.model->radius = 0.0; }, 4, "model/physics/size/radius"},
    {"unknown room form", [](Mero3KDoc& d) { d.model->shape = 7; }, 4, "model/physics/shape"},
    {"no speed of sound", [](Mero3KDoc& d) { d.model->wave = 0.0; }, 4, "Neither the speed of sound"},
    {"negative damping", [](Mero3KDoc& d) { d.model->damping1Active = true; d.model->damping1 = -3.0; }, 4,
     "model/physics/damping1/value"},
    {"sample rate 0", [](Mero3KDoc& d) { d.model->sampleRate = 0.0; }, 4, "model/algorithm/samplerate"},
    {"negative sample rate", [](Mero3KDoc& d) { d.model->sampleRate = -22050.0; }, 4, "model/algorithm/samplerate"},
    {"negative cut-off", [](Mero3KDoc& d) { d.model->cutoffFrequency = -100.0; }, 4, "model/algorithm/cutofffrequency"},
    {"downsample 0", [](Mero3KDoc& d) { d.model->downsample = 0; }, 4, "model/algorithm/downsample"},
    {"negative maximum of harmonics", [](Mero3KDoc& d) { d.model->maxHarmonics = -5; }, 4,
     "model/algorithm/harmonics/maximum"},
    {"unknown harmonic choice", [](Mero3KDoc& d) { d.model->harmonicsChoice = 9; }, 4, "model/algorithm/harmonics/choice"},
    {"reflection factor 5", [](Mero3KDoc& d) { d.model->reflectionLeft = 5.0; }, 4, "model/boundary/left"},
    {"impulse of length 0", [](Mero3KDoc& d) { d.model->excitations[0].impulseLength = 0; }, 4, "impulse/length"},
    {"impulse amplitude 1e300", [](Mero3KDoc& d) { d.model->excitations[0].impulseAmplitude = 1e300; }, 4,
     "impulse/amplification"},
    {"excitation outside the room", [](Mero3KDoc& d) { d.model->excitations[0].x = 12.0; }, 4, "point/x"},
    {"resolution 0", [](Mero3KDoc& d) { d.settings.net.resolution = 0; }, 4, "net/resolution"},
    {"resolution 100000", [](Mero3KDoc& d) { d.settings.net.resolution = 100000; }, 4, "net/resolution"},
    {"negative resolution", [](Mero3KDoc& d) { d.settings.net.resolution = INT_MIN; }, 4, "net/resolution"},
    {"output buffer 0", [](Mero3KDoc& d) { d.settings.general.bufflength.output = 0; }, 4, "general/bufflength/output"},
    {"output buffer of 4 billion samples", [](Mero3KDoc& d) { d.settings.general.bufflength.output = 4294967295u; }, 4,
     "general/bufflength/output"},
    {"wave-file buffer 0", [](Mero3KDoc& d) {
         d.settings.general.bufflength.excitation = 0;
         d.model->excitations[0].file = true;
         d.model->excitations[0].fileName = "in.wav";
     }, 4, "general/bufflength/excitation"},
    {"every output record in use, one file", [](Mero3KDoc& d) { d.model->outputCount = 100000; }, 4,
     "Outputs 1 and 2 both write the sound file mero3K_out.wav"},
    {"sample rate no sound file can carry", [](Mero3KDoc& d) { d.model->sampleRate = 1e12; }, 4,
     "no valid sample rate for the sound file out.wav"},
    {"wave file that is not a sound file", [](Mero3KDoc& d) {
         d.model->excitations[0].file = true;
         d.model->excitations[0].fileName = "notes.txt";
     }, 4, "could not be opened:\nnotes.txt\nIt is not a sound file"},
};

TEST_F(HostileCommand, RefusedValuesGiveCodeFourAndNameTheField)
{
    // This is created once for the last refusal, which names this text file as its wave file.
    std::ofstream(dir.file("notes.txt")) << "not a sound file\n";
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        // Each case saves over the same hostile.m3k, so only the current change is in effect.
        document("hostile.m3k", c.change);
        const CommandRun result = run("--frames 50 hostile.m3k");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(std::string("mero3k-render: ")), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // A refused run must not leave out.wav behind. The file is removed anyway, so a failing
        // case cannot make the next one fail too.
        EXPECT_FALSE(exists("out.wav")) << "a refused run left a sound file";
        std::filesystem::remove(dir.file("out.wav"));
    }
}

// These runs must exit with 0 and print their harmonic count and 50 steps. The expected counts pin
// down how the bounds are held. INT_MAX orders give 0 harmonics. A 1e15 cut-off on a circle gives
// 22500 although the maximum allows 30000. A micrometre room gives 1.
const Case meaningfulRuns[] = {
    {"huge maximum of harmonics", [](Mero3KDoc& d) { d.model->maxHarmonics = INT_MAX; }, 0, "harmonics, 50 steps"},
    {"orders by order beyond every bound", [](Mero3KDoc& d) {
         SimulationModel& m = *d.model;
         m.harmonicsChoice = 2;
         m.maxOrderX = m.maxOrderY = INT_MAX;
         m.minOrderX = m.minOrderY = INT_MAX;
     }, 0, " 0 harmonics, 50 steps"},
    {"negative counts are held to the records", [](Mero3KDoc& d) {
         d.model->excitationCount = -3;
         d.model->outputCapacity = -1;
     }, 0, " 50 steps"},
    {"huge cut-off on a circle", [](Mero3KDoc& d) {
         d.model->shape = 2;
         d.model->cutoffFrequency = 1e15;
         d.model->maxHarmonics = 30000;
         d.settings.net.resolution = 3;
     }, 0, "22500 harmonics, 50 steps"},
    {"tiny circular area", [](Mero3KDoc& d) { d.model->excitations[0].circRadius = 1e-300; }, 0, " 50 steps"},
    {"room of a micrometre", [](Mero3KDoc& d) { d.model->sizeX = d.model->sizeY = 1e-6; }, 0,
     " 1 harmonics, 50 steps"},
    {"sample rate of a million", [](Mero3KDoc& d) { d.model->sampleRate = 1e6; }, 0, " 50 steps"},
    {"harmonic orders beyond the tables", [](Mero3KDoc& d) {
         d.model->harmonicsChoice = 2;
         d.model->maxOrderX = 5000;
         d.model->maxOrderY = 3;
     }, 0, " 50 steps"},
};

TEST_F(HostileCommand, AcceptedValuesRunToCompleteFiles)
{
    for (const Case& c : meaningfulRuns) {
        SCOPED_TRACE(c.name);
        document("hostile.m3k", c.change);
        const CommandRun result = run("--frames 50 hostile.m3k");
        ASSERT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        // A run that is accepted need not write a file. But any out.wav it leaves must hold
        // exactly the 50 frames asked for, all finite.
        if (exists("out.wav"))
            expectCompleteFile("out.wav", 50);
        std::filesystem::remove(dir.file("out.wav"));
    }
}

TEST_F(HostileCommand, FilesThatAreNoDocumentsEndInTimeWithCodeThree)
{
    // Opening a FIFO for reading blocks until a writer appears, and no writer ever comes here. The
    // renderer must still give up within the time limit.
    ASSERT_EQ(mkfifo(dir.file("pipe.m3k").c_str(), 0600), 0);
    std::ofstream(dir.file("huge.m3k")) << "<mero3k>";
    // This gives 104857600 bytes: a plausible opening tag followed by zeros. /dev/zero and
    // /dev/urandom never end, and folder.mbr is a directory. None of them may hang the renderer or
    // make it echo its input.
    std::filesystem::resize_file(dir.file("huge.m3k"), 100LL << 20);
    std::filesystem::create_directory(dir.file("folder.mbr"));
    for (const char* name : {"pipe.m3k", "/dev/zero", "/dev/urandom", "huge.m3k", "folder.mbr"}) {
        SCOPED_TRACE(name);
        const CommandRun result = run(std::string("--frames 5 ") + name);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        EXPECT_NE(result.err.find("cannot read the model"), std::string::npos) << result.err;
        // A short error message shows that the input's contents are not copied into it.
        EXPECT_LT(result.err.size(), 500u) << result.err;
    }
}

TEST_F(HostileCommand, WaveFileThatIsAPipeIsRefusedInTime)
{
    // The wave source is a FIFO. It must be refused as not being a regular file, with exit code 4,
    // before anything blocks on it and before out.wav is created.
    ASSERT_EQ(mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);
    document("pipe-source.m3k", [](Mero3KDoc& d) {
        d.model->excitations[0].file = true;
        d.model->excitations[0].fileName = "pipe.wav";
    });
    const CommandRun result = run("--frames 5 pipe-source.m3k");
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.err.find("could not be opened:\npipe.wav\nIt is not a regular file."), std::string::npos) << result.err;
    EXPECT_FALSE(exists("out.wav"));
}

TEST_F(HostileCommand, OutputThatCannotBeCreatedLeavesNoOtherFileBehind)
{
    // "plain" is a regular file, so plain/b.wav has no directory to go into. "missing" does not
    // exist, and /proc accepts no new files. Each of the three makes the second output fail to
    // open.
    std::ofstream(dir.file("plain")) << "x";
    for (const char* bad : {"missing/b.wav", "plain/b.wav", "/proc/b.wav"}) {
        SCOPED_TRACE(bad);
        document("two.m3k", [bad](Mero3KDoc& d) {
            d.model->outputCount = 2;
            d.model->outputs[0].fileName = "a.wav";
            d.model->outputs[1].fileName = bad;
        });
        const CommandRun result = run("--frames 50 two.m3k");
        EXPECT_EQ(result.exitCode, 4);
        // Outputs are numbered from 0, so "Output 1" is the second record, the one given the bad
        // name.
        EXPECT_NE(result.err.find(std::string("Output 1 could not be opened (file \"") + bad), std::string::npos)
            << result.err;
        // a.wav is opened before the bad output fails. It must be removed again rather than left
        // behind as an empty file.
        EXPECT_FALSE(exists("a.wav")) << "the first output's empty file stayed";
    }
}

TEST_F(HostileCommand, DiskFullDuringTheRunGivesCodeFiveAndNoFile)
{
    // An output buffer of 1000 samples makes the run write in pieces, so the size limit is hit
    // partway through rather than at the first write.
    document("long.m3k", [](Mero3KDoc& d) { d.settings.general.bufflength.output = 1000; });
    // Files may grow to 20 blocks of the shell's unit (10 or 20 KB); the
    // kernel's signal for that is ignored, so the writes fail as on a full
    // disk.
    const CommandRun result = run("--frames 30000 long.m3k", "trap '' XFSZ; ulimit -f 20;");
    // A write that fails partway must end with code 5 and the stated message. No out.wav may
    // remain that could pass for a whole recording.
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_NE(result.err.find("The sound file out.wav could not be written completely"), std::string::npos)
        << result.err;
    EXPECT_FALSE(exists("out.wav"));

    // Under the same limit, a run of 3000 frames fits and gives a complete file. This shows that
    // the failure above comes from the run's length, not from the limit alone.
    const CommandRun fits = run("--frames 3000 long.m3k", "trap '' XFSZ; ulimit -f 20;");
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
    expectCompleteFile("out.wav", 3000);
}

TEST_F(HostileCommand, DocumentAndScriptOnAFullDiskGiveCodeFive)
{
    // With no outputs, the only file written is the one the command asks for.
    document("model.m3k", [](Mero3KDoc& d) { d.model->outputCount = 0; });
    std::ofstream(dir.file("old.m3k")) << "old";
    // old.m3k already holds "old". A save that cannot complete under a one-block limit must fail
    // with code 5 and leave the old contents intact.
    const CommandRun save = run("--save-as old.m3k model.m3k", "trap '' XFSZ; ulimit -f 1;");
    EXPECT_EQ(save.exitCode, 5) << save.err;
    EXPECT_NE(save.err.find("cannot write 'old.m3k'"), std::string::npos) << save.err;
    EXPECT_EQ(readFile(dir.file("old.m3k")), "old");

    // The script must not be left half-written. A failed write removes field.m entirely.
    const CommandRun script = run("--frames 5 --matlab field.m model.m3k", "trap '' XFSZ; ulimit -f 1;");
    EXPECT_EQ(script.exitCode, 5) << script.err;
    EXPECT_FALSE(exists("field.m"));

    std::ofstream(dir.file("plain")) << "x";
    // No limit applies here. "plain" is a file, so plain/x.m3k cannot be created, and this too is
    // reported with code 5 and the name of the file.
    const CommandRun under = run("--save-as plain/x.m3k model.m3k");
    EXPECT_EQ(under.exitCode, 5);
    EXPECT_NE(under.err.find("cannot write 'plain/x.m3k'"), std::string::npos) << under.err;
}

} // namespace
