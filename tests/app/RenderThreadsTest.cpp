// mero3k-render --threads: the sound files do not depend on the number of
// threads that step the model.

#include "Mero3KDoc.h"
#include "RenderProgram.h"
#include "SimulationModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>

namespace {

class RenderThreads : public ::testing::Test {
protected:
    // Only the exit code is returned. The renderer's messages stay in dir's stderr.txt, which the
    // thread test reads when a run fails.
    int run(const std::string& arguments) { return runRenderer(dir, "--quiet " + arguments).exitCode; }

    // A room of a few hundred harmonics (enough for the blocks to be shared
    // among threads) struck once and heard at one point, in 32-bit floats.
    std::string document(const std::string& name, const std::function<void(SimulationModel&)>& change)
    {
        Mero3KDoc doc;
        doc.reset();
        doc.settings.net.resolution = 8;
        SimulationModel& model = *doc.model;
        model.sizeX = 1.1;
        model.sizeY = 0.8;
        model.sampleRate = 11025.0;
        model.cutoffFrequency = 4000.0;
        model.excitations[0].x = 2.1;
        model.excitations[0].y = 7.3;
        model.outputCount = 1;
        model.outputs[0].x = 8.4;
        model.outputs[0].y = 1.6;
        model.outputs[0].format = 0x10006;
        model.outputs[0].normalize = 0;
        // change is applied after every value above, so a room can override any of them; each room
        // starts from the same base.
        change(model);
        const std::string path = dir.file(name);
        // A failed save is reported but the path is still returned, so the renderer's own refusal
        // shows up in the run that follows.
        EXPECT_TRUE(doc.saveAs(QString::fromStdString(path))) << doc.lastError().text().toStdString();
        return path;
    }

    TemporaryDirectory dir;
};

TEST_F(RenderThreads, SameFilesOnOneAndTwoThreads)
{
    const struct {
        const char* name;
        std::function<void(SimulationModel&)> change;
    } rooms[] = {
        {"rigid", [](SimulationModel&) {}},
        {"absorbing", [](SimulationModel& m) { m.reflectionLeft = 0.7; }},
        {"bilinear", [](SimulationModel& m) { m.discretization = 2; m.reflectionTop = 0.5; }},
        {"circle", [](SimulationModel& m) { m.shape = 2; m.outputs[0].radius = 6.0; m.excitations[0].radius = 3.0; }},
    };
    for (const auto& room : rooms) {
        // Each room gets its own document file; the sound file name is the same for all of them.
        const std::string model = document(std::string(room.name) + ".m3k", room.change);
        std::string files[2];
        for (int threads = 1; threads <= 2; ++threads) {
            // The model path is quoted for the shell. On failure, stderr.txt from that run is
            // printed with the room's name.
            ASSERT_EQ(run("--frames 3000 --threads " + std::to_string(threads) + " '" + model + "'"), 0)
                << room.name << ": " << readFile(dir.file("stderr.txt"));
            // The output has no fileName set here, and the run leaves its sound in mero3K_out.wav.
            // The file is removed after reading so the two-thread run cannot pass by finding the
            // one-thread file still in place.
            files[threads - 1] = readFile(dir.file("mero3K_out.wav"));
            std::filesystem::remove(dir.file("mero3K_out.wav"));
        }
        // The file must hold more than 3000 frames at four bytes each, so an empty or cut-short
        // output fails here before the equality check.
        EXPECT_GT(files[0].size(), 3000u * 4u) << room.name;
        // A byte-for-byte comparison through EXPECT_TRUE, so a mismatch does not print two whole
        // WAV files.
        EXPECT_TRUE(files[0] == files[1]) << room.name;
    }
}

TEST_F(RenderThreads, RefusesAThreadCountThatIsNoPositiveNumber)
{
    // The cases are a missing value, zero, a negative number, a word, and 5000, which is refused
    // as well. Each must exit with 2.
    for (const char* arguments : {"--threads", "--threads 0", "--threads -2", "--threads two", "--threads 5000"})
        EXPECT_EQ(run(arguments), 2) << arguments;
}

} // namespace
