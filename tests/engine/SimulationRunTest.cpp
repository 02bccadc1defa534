// One run of a model from preparation to the closed files: the mesh grid it
// builds, what it refuses and how it reports a failed step, how it steps,
// pauses and finishes the files of a run.

#include "EngineFixtures.h"
#include "ModelValidation.h"
#include "SimulationRun.h"
#include "SoundFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// A small room struck at once and driven by a pulse train and a sine, heard
// at one point.
void makeDrivenRoom(SimulationModel& model, const TemporaryDirectory& dir)
{
    makeSmallRectangle(model);
    model.reflectionLeft = 0.7;
    model.excitationCount = 2;
    // Excitation 0 is a point source used from the start, with an impulse of length 5 and the
    // impulse train enabled.
    Excitation& hit = model.excitations[0];
    hit.point = true;
    hit.circ = false;
    hit.initial = true;
    hit.impulse = true;
    hit.impulseLength = 5;
    hit.trainActive = true;
    hit.trainLength = 300;
    hit.x = 2.5;
    hit.y = 6.5;
    // Excitation 1 is a generator of 210 Hz that starts after its delay; impulse is switched off
    // so only the generator drives it.
    Excitation& drive = model.excitations[1];
    drive.impulse = false;
    drive.generator = true;
    drive.generatorDelay = 20.0; // ms
    drive.frequency = 210.0;
    drive.x = 7.0;
    drive.y = 3.0;
    model.outputCount = 1;
    model.outputs[0].x = 8.5;
    model.outputs[0].y = 1.5;
    // The recording goes into the temporary directory so each test can check its frame count and
    // whether it exists.
    model.outputs[0].fileName = dir.file("out.wav");
}

// Resolution 4 with aspect ratio 0 gives an 8 x 8 grid for a rectangle, hence the 64 vertices
// expected after a rebuild.
RunSettings smallGrid()
{
    RunSettings settings;
    settings.resolution = 4;
    settings.aspectRatio = 0;
    return settings;
}

// Returns the frame count of a sound file, or -1 when it cannot be opened, so a missing file never
// matches an expected count.
long long framesIn(const std::string& path)
{
    SoundFile file;
    if (!file.openRead(path))
        return -1;
    return file.info().frames;
}

// Returns the largest absolute value, or 0 for an empty vector; the tests use it as a tolerance
// scale and to show that a state is not silent.
double largestMagnitude(const std::vector<double>& values)
{
    double largest = 0.0;
    for (double v : values)
        largest = std::max(largest, std::fabs(v));
    return largest;
}

TEST(SimulationRunMeshGrid, FollowsTheRoomAndRefusesWhatCannotBeBuilt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        int shape;
        double sizeX;
        double sizeY;
        int resolution;
        int aspectRatio;
        // A 0 here marks a case buildMeshGrid must refuse by returning null; rows are then not
        // checked.
        int columns; // 0: refused
        int rows;
    } cases[] = {
        {"square grid of a rectangle", RoomShape::kRectangle, 6.0, 3.0, 4, 0, 8, 8},
        {"rectangle in its proportions", RoomShape::kRectangle, 6.0, 3.0, 4, 1, 8, 4},
        {"tall rectangle in its proportions", RoomShape::kRectangle, 2.0, 5.0, 5, 1, 4, 10},
        {"triangle takes the longer side", RoomShape::kTriangle, 6.0, 3.0, 4, 1, 8, 8},
        {"circle: one ring per resolution step", RoomShape::kCircle, 6.0, 3.0, 5, 1, 5, 6},
        {"resolution 0", RoomShape::kRectangle, 6.0, 6.0, 0, 0, 0, 0},
        {"negative resolution", RoomShape::kCircle, 6.0, 6.0, -3, 0, 0, 0},
        {"one above the run limit", RoomShape::kRectangle, 6.0, 6.0, RunLimits::kMaxResolution + 1, 0, 0, 0},
        {"triangle above the run limit", RoomShape::kTriangle, 6.0, 6.0, RunLimits::kMaxResolution + 1, 1, 0, 0},
        {"circle above the run limit", RoomShape::kCircle, 6.0, 6.0, RunLimits::kMaxResolution + 1, 0, 0, 0},
        {"triangle whose index counts overflow int", RoomShape::kTriangle, 6.0, 6.0, 9500, 0, 0, 0},
        {"largest int", RoomShape::kRectangle, 6.0, 6.0, INT_MAX, 0, 0, 0},
        {"side of fewer than two points", RoomShape::kRectangle, 100.0, 0.1, 4, 1, 0, 0},
        {"size that is no number", RoomShape::kRectangle, nan, 3.0, 4, 1, 0, 0},
        {"unknown room form", 7, 6.0, 6.0, 4, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationModel room;
        room.shape = c.shape;
        room.sizeX = c.sizeX;
        room.sizeY = c.sizeY;
        const SimulationModel model(room); // the copy derives maxSize
        // Working from the accepted cases: with aspect ratio 1, a 6 x 3 rectangle at resolution 4
        // gets 8 columns and 3/6 * 8 = 4 rows. A 2 x 5 one at resolution 5 gets 10 rows and 2/5 *
        // 10 = 4 columns. The refused cases are non-positive or oversized resolutions, index
        // counts that overflow int, a NaN size, an unknown form, and a 100 x 0.1 room whose short
        // side would get under two points.
        const std::unique_ptr<MeshGrid> grid = buildMeshGrid(model, c.resolution, c.aspectRatio);
        if (c.columns == 0) {
            EXPECT_EQ(grid, nullptr);
            continue;
        }
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->form, c.shape);
        EXPECT_EQ(grid->columns, c.columns);
        EXPECT_EQ(grid->rows, c.rows);
    }
}

TEST(SimulationRun, RefusesWhatTheChecksRejectBeforeTouchingAnyFile)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    SimulationModel model;
    makeDrivenRoom(model, dir);
    model.outputs[0].fileName = dir.file("first.wav");
    SimulationModel running;
    SimulationRun run(running);
    // prepare returns a RunFailure that tests false on success, hence ASSERT_FALSE.
    ASSERT_FALSE(run.prepare(model, smallGrid()));
    // Forty steps leave samples in the output buffer; bufferCount still 40 later shows that a
    // refused prepare neither flushed nor reset them.
    run.advance(40);

    const struct {
        const char* name;
        void (*change)(SimulationModel&, RunSettings&);
    } cases[] = {
        {"negative room size", [](SimulationModel& m, RunSettings&) { m.sizeX = -1.0; }},
        {"unknown discretisation", [](SimulationModel& m, RunSettings&) { m.discretization = 3; }},
        {"resolution above the limit", [](SimulationModel&, RunSettings& s) { s.resolution = RunLimits::kMaxResolution + 1; }},
        {"output buffer of no sample", [](SimulationModel&, RunSettings& s) { s.outputBufferLength = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy and names a new output, so a refused prepare that created
        // any file would show as second.wav existing.
        SimulationModel edited(model);
        edited.outputs[0].fileName = dir.file("second.wav");
        RunSettings settings = smallGrid();
        c.change(edited, settings);
        const RunFailure failure = run.prepare(edited, settings);
        EXPECT_EQ(failure.stage, RunStage::Settings);
        // prepare must refuse at the Settings stage with exactly the message runProblem gives for
        // the same model and settings.
        EXPECT_EQ(failure.message, runProblem(edited, settings.resolution, settings.aspectRatio,
                                              settings.excitationBufferLength, settings.outputBufferLength));
        EXPECT_FALSE(failure.message.empty());
        EXPECT_FALSE(run.isPrepared());
        EXPECT_FALSE(std::filesystem::exists(dir.file("second.wav")));
        // The running model is as the last run left it.
        EXPECT_EQ(running.sampleCounter, 40);
        EXPECT_EQ(running.outputs[0].fileName, dir.file("first.wav"));
        EXPECT_EQ(running.outputs[0].bufferCount, 40);
        // The refused prepare leaves the previous run's model intact, yet the run is no longer
        // prepared and does not step.
        run.advance(10);
        EXPECT_EQ(running.sampleCounter, 40) << "a refused run does not step";
    }
}

// Every case passes runProblem but fails later inside prepare. The failure must name its stage and
// the zero-based index of the excitation or output, or -1 for none. When a file is involved, the
// failure must name it and quote it in the message.
TEST(SimulationRun, NamesTheStepAndTheFileThatFailed)
{
    const struct {
        const char* name;
        void (*change)(SimulationModel&, RunSettings&, const TemporaryDirectory&);
        RunStage stage;
        int index;
        const char* file; // in the directory; empty: none named
    } cases[] = {
        {"missing wave file",
         [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             m.excitations[1].file = true;
             m.excitations[1].fileName = dir.file("missing.wav");
         },
         RunStage::Excitation, 1, "missing.wav"},
        {"second output in a missing folder",
         [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             m.outputCount = 2;
             m.outputs[1].fileName = dir.file("no/folder.wav");
         },
         RunStage::Output, 1, "no/folder.wav"},
        {"joined output its owner does not list",
         [](SimulationModel& m, RunSettings&, const TemporaryDirectory&) {
             m.outputCount = 2;
             m.outputs[1].destination = OutputDestination::kJoined;
             m.outputs[1].output = 0;
         },
         RunStage::Output, 1, ""},
        {"bank beyond the memory limit",
         [](SimulationModel& m, RunSettings& s, const TemporaryDirectory&) {
             // All 22500 tabled harmonics on 301 rings, with 50 weight arrays.
             makeSmallCircle(m);
             m.cutoffFrequency = 1e6;
             m.excitationCount = 50;
             s.resolution = 300;
         },
         RunStage::Prepare, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuietEngine quiet;
        TemporaryDirectory dir;
        SimulationModel edited;
        makeDrivenRoom(edited, dir);
        RunSettings settings = smallGrid();
        c.change(edited, settings, dir);
        // Confirms the settings checks find nothing, so each failure comes from a later step of
        // prepare.
        ASSERT_EQ(runProblem(edited, settings.resolution, settings.aspectRatio, settings.excitationBufferLength,
                             settings.outputBufferLength),
                  "");

        SimulationModel running;
        SimulationRun run(running);
        const RunFailure failure = run.prepare(edited, settings);
        EXPECT_TRUE(failure);
        EXPECT_EQ(failure.stage, c.stage);
        EXPECT_EQ(failure.index, c.index);
        // *c.file is the empty-string test: a non-empty name becomes a full path in the directory,
        // and an empty one means no file is expected.
        const std::string file = *c.file ? dir.file(c.file) : std::string();
        EXPECT_EQ(failure.fileName, file);
        if (!file.empty()) {
            EXPECT_NE(failure.message.find(file), std::string::npos) << failure.message;
        }
        if (c.stage == RunStage::Prepare) {
            // A memory failure carries the message preparationProblem derives from the running
            // model.
            EXPECT_EQ(failure.message, preparationProblem(running));
        }
        EXPECT_FALSE(run.isPrepared());
        // No recording is left behind, and nothing steps.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
        run.advance(10);
        EXPECT_EQ(running.sampleCounter, 0);
        // Every excitation's wave file is closed after a failure, whatever step failed.
        for (const Excitation& e : running.excitations)
            EXPECT_FALSE(e.soundFile.isOpen());
    }
}

// Stepping 1300 frames in one call, or in uneven chunks, must give the same harmonic state as a
// reference model stepped one sample at a time.
TEST(SimulationRun, AdvanceStepsExactlyTheFramesAskedForInAnyChunks)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    SimulationModel edited;
    makeDrivenRoom(edited, dir);
    edited.outputCount = 0;
    constexpr long long total = 1300;

    SimulationModel whole;
    SimulationRun wholeRun(whole);
    ASSERT_FALSE(wholeRun.prepare(edited, smallGrid()));
    ASSERT_GT(whole.harmonicCount, 20);
    std::vector<long long> reported;
    // The progress callback gets the cumulative count after each full block, 512 and 1024, and
    // after the final partial block of 276, ending at 1300.
    wholeRun.advance(total, [&reported](long long done) { reported.push_back(done); });
    EXPECT_EQ(reported, (std::vector<long long>{512, 1024, 1300}));
    EXPECT_EQ(whole.sampleCounter, total);

    SimulationModel chunked;
    SimulationRun chunkedRun(chunked);
    ASSERT_FALSE(chunkedRun.prepare(edited, smallGrid()));
    // Zero and negative chunks step nothing, so the positive ones, 1 + 511 + 7 + 600 + 181, add up
    // to exactly 1300.
    for (long long frames : {1LL, 0LL, 511LL, 7LL, -5LL, 600LL, 181LL})
        chunkedRun.advance(frames);
    EXPECT_EQ(chunked.sampleCounter, total);

    // The oracle: one nextSample of every excitation in use, in order, per step.
    SimulationModel reference(edited);
    reference.referenceKernels = true;
    // An 8 x 8 grid matches what smallGrid gives the two runs above.
    ASSERT_EQ(prepareOn(reference, 8, 8), 0);
    for (int e = 0; e < reference.excitationCount; ++e)
        ASSERT_EQ(reference.excitations[static_cast<size_t>(e)].open(10000, reference.samplePeriod), 0);
    std::vector<double> inputs(2);
    for (long long k = 0; k < total; ++k) {
        for (int e = 0; e < 2; ++e)
            inputs[static_cast<size_t>(e)] = reference.excitations[static_cast<size_t>(e)].nextSample();
        // step takes one input sample per excitation in use, in excitation order.
        reference.step(inputs.data());
    }

    // The tolerance is 1e-10 of the largest state magnitude, so the comparison does not depend on
    // the overall level.
    const double scale = largestMagnitude(reference.state);
    ASSERT_GT(scale, 0.0);
    for (size_t h = 0; h < reference.state.size(); ++h) {
        EXPECT_NEAR(whole.state[h], reference.state[h], 1e-10 * scale) << "harmonic " << h;
        EXPECT_NEAR(chunked.state[h], reference.state[h], 1e-10 * scale) << "harmonic " << h;
    }
}

// A run's output file receives its last buffered block when the next prepare, a rebuild or close
// ends that run. Each of these is checked by counting the frames written.
TEST(SimulationRun, NextRunRebuildAndCloseFinishThePreviousFiles)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    SimulationModel edited;
    makeDrivenRoom(edited, dir);
    SimulationModel running;
    SimulationRun run(running);

    edited.outputs[0].fileName = dir.file("first.wav");
    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    run.advance(300); // fewer than the output buffer holds
    edited.outputs[0].fileName = dir.file("second.wav");
    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    EXPECT_EQ(framesIn(dir.file("first.wav")), 300) << "the next run writes the last block of the previous one";
    // A new prepare restarts the step counter.
    EXPECT_EQ(running.sampleCounter, 0);

    run.advance(250);
    edited.outputs[0].fileName = dir.file("third.wav");
    // rebuild copies the model and builds its grid, but prepares no harmonics and opens no output.
    ASSERT_FALSE(run.rebuild(edited, smallGrid()));
    EXPECT_EQ(framesIn(dir.file("second.wav")), 250);
    // Only the copy and its grid: a flat field, no harmonics, no file.
    EXPECT_FALSE(run.isPrepared());
    EXPECT_FALSE(std::filesystem::exists(dir.file("third.wav")));
    ASSERT_NE(running.meshGrid, nullptr);
    EXPECT_EQ(running.meshVertexCount, 64);
    EXPECT_EQ(running.harmonicCount, 0);
    // With no harmonics synthesize leaves the height of every vertex at 0. Vertices are stored as
    // three floats each, the height at offset 2.
    run.synthesize();
    for (int v = 0; v < running.meshGrid->vertexCount; ++v)
        ASSERT_EQ(running.meshGrid->vertices[3 * static_cast<size_t>(v) + 2], 0.0f);
    run.advance(10);
    EXPECT_EQ(running.sampleCounter, 0);

    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    run.advance(120);
    // close returns 0, writes the 120 buffered frames and ends the run.
    EXPECT_EQ(run.close(), 0);
    EXPECT_FALSE(run.isPrepared());
    EXPECT_EQ(framesIn(dir.file("third.wav")), 120);
    run.advance(10);
    EXPECT_EQ(running.sampleCounter, 120) << "a closed run does not step";

    RunSettings tooFine = smallGrid();
    tooFine.resolution = RunLimits::kMaxResolution + 1;
    // A rebuild whose grid cannot be built fails at the MeshGrid stage with a fixed message and
    // leaves the running model with no grid at all.
    EXPECT_EQ(run.rebuild(edited, tooFine).stage, RunStage::MeshGrid);
    EXPECT_EQ(run.rebuild(edited, tooFine).message, "Meshgrid could not be generated !");
    EXPECT_EQ(running.meshGrid, nullptr);
}

TEST(SimulationRun, ANewResolutionEndsTheRunAndKeepsTheOldGridWhenRefused)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    SimulationModel edited;
    makeDrivenRoom(edited, dir);
    edited.outputs[0].fileName = dir.file("out.wav");
    SimulationModel running;
    SimulationRun run(running);
    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    run.advance(200);

    const int before = running.meshVertexCount;
    // changeResolution ends the run, flushes its file and builds a new grid, keeping
    // meshVertexCount equal to that grid's vertex count.
    ASSERT_TRUE(run.changeResolution(6, smallGrid().aspectRatio));
    EXPECT_FALSE(run.isPrepared());
    EXPECT_EQ(framesIn(dir.file("out.wav")), 200) << "the run's file gets its last block";
    ASSERT_NE(running.meshGrid, nullptr);
    EXPECT_EQ(running.meshVertexCount, running.meshGrid->vertexCount);
    EXPECT_EQ(running.meshVertexCount, buildMeshGrid(running, 6, smallGrid().aspectRatio)->vertexCount);
    EXPECT_NE(running.meshVertexCount, before);
    const MeshGrid* kept = running.meshGrid.get();
    const int keptVertices = running.meshVertexCount;

    // A refused resolution returns false and keeps the previous grid object and its vertex count.
    EXPECT_FALSE(run.changeResolution(RunLimits::kMaxResolution + 1, smallGrid().aspectRatio));
    EXPECT_EQ(running.meshGrid.get(), kept);
    EXPECT_EQ(running.meshVertexCount, keptVertices);
    run.advance(10);
    EXPECT_EQ(running.sampleCounter, 200) << "an ended run does not step";
}

// Two runs of the same model, one paused between its halves, must end with exactly equal state.
// The wave file source must therefore continue from the frame where it stopped.
TEST(SimulationRun, PausedWaveFileSourceContinuesWhereItStopped)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    const std::string wave = dir.file("source.wav");
    {
        SoundFile file;
        ASSERT_TRUE(file.openWrite(wave, 8000, 1, SoundFormat::kWavFloat));
        // 3000 frames exceed the 1400 the runs read, so the source never runs out during the test.
        std::vector<double> frames(3000);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::sin(0.031 * static_cast<double>(i)) * std::cos(0.0017 * static_cast<double>(i));
        file.writeFrames(frames.data(), static_cast<int64_t>(frames.size()));
    }
    SimulationModel edited;
    makeDrivenRoom(edited, dir);
    edited.outputCount = 0;
    edited.excitations[1].generator = false;
    edited.excitations[1].file = true;
    edited.excitations[1].fileName = wave;
    RunSettings settings = smallGrid();
    settings.excitationBufferLength = 256; // the file is read again after the pause

    SimulationModel paused;
    SimulationRun pausedRun(paused);
    ASSERT_FALSE(pausedRun.prepare(edited, settings));
    SimulationModel straight;
    SimulationRun straightRun(straight);
    ASSERT_FALSE(straightRun.prepare(edited, settings));

    // 700 is not a multiple of 256 (700 = 2 * 256 + 188), so the pause falls in the middle of a
    // buffer.
    pausedRun.advance(700);
    straightRun.advance(700);
    pausedRun.suspendSources();
    EXPECT_FALSE(paused.excitations[1].soundFile.isOpen());
    EXPECT_EQ(pausedRun.resumeSources(), 0);
    pausedRun.advance(700);
    straightRun.advance(700);
    EXPECT_EQ(paused.state, straight.state);
    EXPECT_GT(largestMagnitude(paused.state), 0.0);

    // A source whose file went away during the pause says so.
    pausedRun.suspendSources();
    std::filesystem::rename(wave, dir.file("moved.wav"));
    // resumeSources reports -2 when a paused source's file can no longer be opened.
    EXPECT_EQ(pausedRun.resumeSources(), -2);
}

} // namespace

namespace {

// Writes a mono 8000 Hz wave of a half-amplitude sine. An ASSERT failing inside this void helper
// ends only the helper, not the calling test.
void writeWave(const std::string& path, int frames)
{
    SoundFile wav;
    ASSERT_TRUE(wav.openWrite(path, 8000, 1, 0x10002)) << path;
    std::vector<double> samples(static_cast<size_t>(frames));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
    wav.writeFrames(samples.data(), frames);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(SimulationRun, AStopBetweenBlocksEndsTheCallWithTheFramesDone)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    SimulationModel edited;
    makeDrivenRoom(edited, dir);
    SimulationModel running;
    SimulationRun run(running);
    ASSERT_FALSE(run.prepare(edited, smallGrid()));

    int asked = 0;
    // The stop callback returns true on its fourth call, so three full blocks run before advance
    // returns the frames done.
    const long long done = run.advance(5000, {}, [&asked] { return ++asked > 3; });
    EXPECT_EQ(done, 3 * SimulationRun::kBlockFrames);
    EXPECT_EQ(running.sampleCounter, done);
    // A callback that never stops lets all 100 frames run; one that stops at once lets none run.
    EXPECT_EQ(run.advance(100, {}, [] { return false; }), 100);
    EXPECT_EQ(run.advance(100, {}, [] { return true; }), 0);
    run.close();
    // The recording holds both calls' frames, done + 100.
    EXPECT_EQ(framesIn(dir.file("out.wav")), done + 100);
}

TEST(SimulationRun, ClosingTheRunClosesTheWaveFilesOfItsSourcesToo)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    writeWave(dir.file("in.wav"), 2000);
    SimulationModel edited;
    makeDrivenRoom(edited, dir);
    edited.excitations[1].generator = false;
    edited.excitations[1].file = true;
    edited.excitations[1].fileName = dir.file("in.wav");
    SimulationModel running;
    SimulationRun run(running);
    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    run.advance(100);
    // Confirms the wave file source is open before close, so the later check shows close itself
    // closed it.
    ASSERT_TRUE(running.excitations[1].soundFile.isOpen());
    EXPECT_EQ(run.close(), 0);
    EXPECT_FALSE(running.excitations[1].soundFile.isOpen());
    EXPECT_EQ(framesIn(dir.file("out.wav")), 100);
}

TEST(SimulationRun, NoRunCarriesTheStepCounterPastItsRange)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    SimulationModel edited;
    makeDrivenRoom(edited, dir);
    SimulationModel running;
    SimulationRun run(running);
    ASSERT_FALSE(run.prepare(edited, smallGrid()));
    // As if the run had gone on for a day and more.
    running.sampleCounter = static_cast<int>(SimulationModel::kMaxSteps - 5);
    // advance stops at kMaxSteps, running 5 of the 100 frames asked for and none after that.
    EXPECT_EQ(run.advance(100), 5);
    EXPECT_EQ(running.sampleCounter, SimulationModel::kMaxSteps);
    EXPECT_EQ(run.advance(1), 0);
    EXPECT_EQ(running.sampleCounter, SimulationModel::kMaxSteps);
    run.close();
    EXPECT_EQ(framesIn(dir.file("out.wav")), 5);
}

// An output may replace a sound file, an empty file or nothing. It is refused over a text file,
// the document being run, an excitation's wave file, another output's file or a directory. Links
// and .. in the name do not hide which file is meant.
TEST(SimulationRun, AnOutputReplacesOnlySoundFilesEmptyFilesOrNothing)
{
    const struct {
        const char* name;
        // Prepares the directory and the model; returns the file whose bytes must survive, if any.
        std::string (*setUp)(SimulationModel&, RunSettings&, const TemporaryDirectory&);
        bool refused;
        const char* because;
    } cases[] = {
        {"a text file", [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             std::ofstream(dir.file("victim.txt")) << "my notes\n";
             m.outputs[0].fileName = dir.file("victim.txt");
             return dir.file("victim.txt");
         }, true, "neither a sound file nor empty"},
        {"a text file one folder up", [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             std::filesystem::create_directory(dir.file("work"));
             std::ofstream(dir.file("thesis.tex")) << "\\documentclass{article}\n";
             m.outputs[0].fileName = dir.file("work/../thesis.tex");
             return dir.file("thesis.tex");
         }, true, "neither a sound file nor empty"},
        {"the document being run, by another name", [](SimulationModel& m, RunSettings& s, const TemporaryDirectory& dir) {
             // A sound file name would not help: the document is never a target.
             writeWave(dir.file("model.m3k"), 10);
             std::filesystem::create_symlink(dir.file("model.m3k"), dir.file("link.wav"));
             s.documentPath = dir.file("model.m3k");
             m.outputs[0].fileName = dir.file("link.wav");
             return dir.file("model.m3k");
         }, true, "the document being run"},
        {"the wave file an excitation plays, through a link", [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             writeWave(dir.file("in.wav"), 2000);
             std::filesystem::create_directory(dir.file("takes"));
             std::filesystem::create_directory_symlink(dir.path(), dir.file("takes/all"));
             m.excitations[1].file = true;
             m.excitations[1].fileName = dir.file("in.wav");
             m.outputs[0].fileName = dir.file("takes/all/in.wav");
             return dir.file("in.wav");
         }, true, "the wave file"},
        {"another output's file, by a hard link", [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             writeWave(dir.file("a.wav"), 10);
             std::filesystem::create_hard_link(dir.file("a.wav"), dir.file("b.wav"));
             m.outputCount = 2;
             m.outputs[0].fileName = dir.file("a.wav");
             m.outputs[1].fileName = dir.file("b.wav");
             return dir.file("a.wav");
         }, true, "the sound file of output 0"},
        {"a folder", [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             std::filesystem::create_directory(dir.file("folder.wav"));
             m.outputs[0].fileName = dir.file("folder.wav");
             return std::string();
         }, true, "over a directory;"},
        {"the previous run's recording", [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             writeWave(dir.file("out.wav"), 10);
             m.outputs[0].fileName = dir.file("out.wav");
             return std::string();
         }, false, ""},
        {"an empty file", [](SimulationModel& m, RunSettings&, const TemporaryDirectory& dir) {
             std::ofstream(dir.file("empty.wav")).flush();
             m.outputs[0].fileName = dir.file("empty.wav");
             return std::string();
         }, false, ""},
        {"a new file next to the document", [](SimulationModel& m, RunSettings& s, const TemporaryDirectory& dir) {
             std::ofstream(dir.file("model.m3k")) << "<mero3k/>\n";
             s.documentPath = dir.file("model.m3k");
             m.outputs[0].fileName = dir.file("new.wav");
             return dir.file("model.m3k");
         }, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuietEngine quiet;
        TemporaryDirectory dir;
        SimulationModel edited;
        makeDrivenRoom(edited, dir);
        RunSettings settings = smallGrid();
        // With firstNumber 0 the output number in the message equals its zero-based index,
        // matching the expected "Output 0" and "Output 1".
        settings.firstNumber = 0;
        const std::string kept = c.setUp(edited, settings, dir);
        // The protected file's bytes are read before prepare so the check afterwards shows that it
        // was not touched.
        const std::string before = kept.empty() ? std::string() : bytesOf(kept);

        SimulationModel running;
        SimulationRun run(running);
        const RunFailure failure = run.prepare(edited, settings);
        if (c.refused) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure.stage, RunStage::Output);
            // The refused output is always the last one: index 1 in the hard-link case, 0
            // otherwise.
            const int index = edited.outputCount - 1;
            EXPECT_EQ(failure.index, index);
            const std::string& name = edited.outputs[static_cast<size_t>(index)].fileName;
            EXPECT_EQ(failure.fileName, name);
            // rfind with position 0 checks that the message begins with this prefix.
            EXPECT_EQ(failure.message.rfind("Output " + std::to_string(index) + " would write its sound file \"" + name + "\" over ", 0), 0u)
                << failure.message;
            EXPECT_NE(failure.message.find(c.because), std::string::npos) << failure.message;
            EXPECT_FALSE(run.isPrepared());
        } else {
            ASSERT_FALSE(failure) << failure.message;
            run.advance(300);
            run.close();
            EXPECT_EQ(framesIn(edited.outputs[0].fileName), 300);
        }
        if (!kept.empty()) {
            EXPECT_EQ(bytesOf(kept), before) << kept;
        }
    }
}

// A relative wave file name is resolved against the folder of settings.documentPath; the running
// model keeps the resolved path and the edited model keeps the name.
TEST(SimulationRun, AWaveFileNamedRelativeToTheDocumentIsFoundNextToIt)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    // A name that cannot exist in the working directory.
    const std::string name = std::filesystem::path(dir.path()).filename().string() + "-pluck.wav";
    writeWave(dir.file(name), 4000);
    SimulationModel edited;
    makeDrivenRoom(edited, dir);
    edited.excitations[1].file = true;
    edited.excitations[1].generator = false;
    edited.excitations[1].fileName = name;
    RunSettings settings = smallGrid();

    SimulationModel running;
    SimulationRun run(running);
    // Without the document's place the name means the working directory.
    {
        const RunFailure failure = run.prepare(edited, settings);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure.stage, RunStage::Excitation);
        // With the default numbering, excitation index 1 is named Excitation 2 in the message.
        EXPECT_EQ(failure.message, "Excitation 2 could not be opened (wave file \"" + name + "\").");
    }
    settings.documentPath = dir.file("model.m3k");
    ASSERT_FALSE(run.prepare(edited, settings));
    // The running model's excitation holds the full path found next to the document.
    EXPECT_EQ(running.excitations[1].fileName, dir.file(name));
    EXPECT_EQ(edited.excitations[1].fileName, name) << "the edited model keeps the name as written";
    run.advance(200);
    EXPECT_TRUE(running.excitations[1].soundFile.isOpen());
    run.close();
}
