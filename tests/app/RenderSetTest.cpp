// mero3k-render --set: values of the document changed on the command line.

#include "Mero3KDoc.h"
#include "RenderProgram.h"
#include "SimulationModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Before each test, SetUp saves a reset document to room.m3k inside the test's own
// TemporaryDirectory. The renderer is started with that directory as its working directory, so the
// relative names in the tests (set.m3k, moved.wav, refused.m3k) resolve there.
class RenderSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mero3KDoc doc;
        doc.reset();
        doc.settings.net.resolution = 8;
        // With outputCount at 1, output 0 is the only output in use, which is why the refused-path
        // test expects model/output/1 to be unknown; out.wav is the name RunUsesTheSetValues
        // checks is never written.
        doc.model->outputCount = 1;
        doc.model->outputs[0].fileName = "out.wav";
        // ASSERT_TRUE here ends the test if the save fails, so no test runs the renderer on a
        // missing room.m3k.
        ASSERT_TRUE(doc.saveAs(QString::fromStdString(dir.file("room.m3k"))));
    }

    // A failed load is reported through EXPECT_TRUE with the document's lastError, but the
    // document is still returned. The later comparisons then fail with their own messages rather
    // than the test stopping.
    std::unique_ptr<Mero3KDoc> saved(const std::string& name)
    {
        auto doc = std::make_unique<Mero3KDoc>();
        EXPECT_TRUE(doc->load(QString::fromStdString(dir.file(name)))) << doc->lastError().text().toStdString();
        return doc;
    }

    TemporaryDirectory dir;
};

TEST_F(RenderSet, SaveAsWritesTheDocumentWithEverySettingApplied)
{
    // Both the separate "--set path=value" form and the joined "--set=path=value" form are used.
    // The single quotes keep "two words.wav" as one shell argument. size/x is set to 4 and then to
    // 5.
    const CommandRun result = runRenderer(dir,
        "--quiet --set model/physics/size/x=4 --set=model/boundary/left=0.7 --set model/output/0/point/x=2.5 "
        "--set 'model/output/0/destination/filename=two words.wav' --set net/resolution=12 "
        "--set model/physics/size/x=5 --save-as set.m3k room.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto doc = saved("set.m3k");
    EXPECT_EQ(doc->model->sizeX, 5.0); // the later of two settings of one path wins
    EXPECT_EQ(doc->model->reflectionLeft, 0.7);
    EXPECT_EQ(doc->model->outputs[0].x, 2.5);
    EXPECT_EQ(doc->model->outputs[0].fileName, "two words.wav");
    EXPECT_EQ(doc->settings.net.resolution, 12);
    // What was not set is as the file had it.
    EXPECT_EQ(doc->model->sizeY, saved("room.m3k")->model->sizeY);
}

TEST_F(RenderSet, RunUsesTheSetValues)
{
    // Fifty frames keep the run short; only the name of the written file matters here.
    const CommandRun result =
        runRenderer(dir, "--quiet --frames 50 --set model/output/0/destination/filename=moved.wav room.m3k");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("moved.wav")));
    // The missing out.wav shows that the set filename replaced the saved one rather than adding a
    // second output.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
}

TEST_F(RenderSet, UnknownPathsAndRefusedValuesExitWithTwoNamingThePath)
{
    struct Case {
        const char* assignment;
        const char* path;
    };
    // The cases are: an axis that does not exist, an output index past outputCount, a path with no
    // index, a non-numeric value, a value the path refuses, and an assignment with no '='.
    const std::vector<Case> cases = {
        {"model/physics/size/z=4", "model/physics/size/z"},
        {"model/output/1/point/x=2", "model/output/1/point/x"},   // only output 0 is in use
        {"model/output/point/x=2", "model/output/point/x"},
        {"model/physics/size/x=wide", "model/physics/size/x"},
        {"model/excitation/0/type/point=yes", "model/excitation/0/type/point"},
        {"model/physics/size/x", "model/physics/size/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        // The single quotes keep each assignment one shell argument, even for the case with no
        // '='.
        const CommandRun result =
            runRenderer(dir, std::string("--set '") + c.assignment + "' --save-as refused.m3k room.m3k");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.path), std::string::npos) << result.err;
        // Every case writes to the same directory, so this also shows that no earlier refused run
        // left a saved document behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("refused.m3k")));
    }
}

} // namespace
