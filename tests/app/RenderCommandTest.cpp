// The mero3k-render program as a user runs it: arguments, exit codes,
// messages and the files it leaves.

#include "Mero3KDoc.h"
#include "RenderProgram.h"
#include "SimulationModel.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

class RenderCommand : public ::testing::Test {
protected:
    CommandRun run(const std::string& arguments) { return runRenderer(dir, arguments); }

    // A document with a small mesh; `change` adjusts its model.
    std::string document(const std::string& name, const std::function<void(SimulationModel&)>& change)
    {
        Mero3KDoc doc;
        doc.reset();
        doc.settings.net.resolution = 8;
        change(*doc.model);
        const std::string path = dir.file(name);
        EXPECT_TRUE(doc.saveAs(QString::fromStdString(path))) << doc.lastError().text().toStdString();
        return path;
    }

    TemporaryDirectory dir;
};

TEST_F(RenderCommand, RefusesBadArgumentsWithCodeTwo)
{
    for (const char* arguments : {"--frames", "--frames abc", "--frames -3", "--seconds nan", "--seconds -1",
                                  "--frames 10 --seconds 1", "--bogus", "a.m3k b.m3k", "--quiet --verbose",
                                  "--save-as", "--matlab"}) {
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
    EXPECT_EQ(version.out.rfind("mero3k-render ", 0), 0u);
}

TEST_F(RenderCommand, UnreadableModelsGiveCodeThree)
{
    std::ofstream(dir.file("broken.m3k")) << "<mero3k><net><resolution>12</net></mero3k>";
    std::ofstream(dir.file("broken.mbr")) << "<mero3K> <physics> 1 1 0 0";
    for (const char* name : {"missing.m3k", "broken.m3k", "broken.mbr"}) {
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
    const CommandRun result = run("--frames 10 nowhere.m3k");
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(result.err.find("no/such/directory/out.wav"), std::string::npos) << result.err;
}

TEST_F(RenderCommand, DefaultModelWithOneOutputWritesAValidWaveFile)
{
    const std::string path = document("default.m3k", [](SimulationModel& model) { model.outputCount = 1; });
    const CommandRun result = run("--frames 500 default.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("108929 harmonics, 500 steps"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("files written: mero3K_out.wav"), std::string::npos) << result.out;

    SoundFile wav;
    ASSERT_TRUE(wav.openRead(dir.file("mero3K_out.wav")));
    EXPECT_EQ(wav.info().frames, 500);
    EXPECT_EQ(wav.info().sampleRate, 22050);
    EXPECT_EQ(wav.info().channels, 1);

    if (std::system("command -v soxi >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soxi (sox) is not installed";
    EXPECT_EQ(std::system(("soxi '" + dir.file("mero3K_out.wav") + "' >/dev/null 2>&1").c_str()), 0);
}

TEST_F(RenderCommand, AliasingAnswerFollowsKeepRate)
{
    document("fast.m3k", [](SimulationModel& model) {
        model.sizeX = model.sizeY = 1.0;
        model.cutoffFrequency = 15000;
    });
    const CommandRun raised = run("--frames 10 fast.m3k");
    ASSERT_EQ(raised.exitCode, 0) << raised.err;
    EXPECT_NE(raised.err.find("sample rate was raised"), std::string::npos) << raised.err;

    const CommandRun kept = run("--keep-rate --frames 10 fast.m3k");
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.err.find("sample rate was raised"), std::string::npos) << kept.err;
}

TEST_F(RenderCommand, VerboseLetsDiagnosticsThroughAndQuietSilencesAll)
{
    document("small.m3k", [](SimulationModel& model) { model.sizeX = model.sizeY = 1.0; });
    const CommandRun verbose = run("--verbose --frames 101 small.m3k");
    ASSERT_EQ(verbose.exitCode, 0);
    EXPECT_NE(verbose.err.find("Total number of Harmonics: "), std::string::npos);
    EXPECT_NE(verbose.err.find("Restenergie E100 = "), std::string::npos);

    const CommandRun plain = run("--frames 101 small.m3k");
    EXPECT_EQ(plain.err.find("Total number of Harmonics"), std::string::npos);
    EXPECT_NE(plain.out.find("real-time factor"), std::string::npos);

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
    const CommandRun result = run("--save-as copy.m3k source.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(dir.file("copy.m3k")), readFile(original));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("must-not-appear.wav"))));

    const CommandRun defaults = run("--save-as new.m3k");
    ASSERT_EQ(defaults.exitCode, 0);
    Mero3KDoc doc;
    doc.reset();
    ASSERT_TRUE(doc.load(QString::fromStdString(dir.file("new.m3k"))));
    EXPECT_EQ(doc.model->shape, 1);

    const CommandRun unwritable = run("--save-as no/such/dir/x.m3k source.m3k");
    EXPECT_EQ(unwritable.exitCode, 5);
}

TEST_F(RenderCommand, MatlabExportIsWritten)
{
    document("small.m3k", [](SimulationModel& model) { model.sizeX = model.sizeY = 1.0; });
    const CommandRun result = run("--frames 50 --matlab field.m small.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string script = readFile(dir.file("field.m"));
    EXPECT_NE(script.find("[x1_wf,x2_wf] = meshgrid( (0:15), (0:15));"), std::string::npos);
    EXPECT_NE(script.find("mesh( x1_wf, x2_wf, y_wf);"), std::string::npos);

    const CommandRun unwritable = run("--frames 5 --matlab no/such/dir/f.m small.m3k");
    EXPECT_EQ(unwritable.exitCode, 5);
}

} // namespace
