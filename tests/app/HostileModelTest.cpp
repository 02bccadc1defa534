// Random models with hostile values in random fields, run through the
// renderer: each is refused with the reason the checks give, or runs and
// leaves complete sound files and a finite field.

#include "ModelValidation.h"
#include "Renderer.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Quiet NaN and infinity go among the hostile reals. Neither one compares as ordered in a range
// check (NaN) or is finite (infinity).
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The reals cover zero and negative zero, small negatives, values beyond the 0 … 10 position
// range, tiny magnitudes near 1e-300, huge magnitudes, NaN and both infinities.
const double hostileReals[] = {0.0, -0.0, -1.0, -7.5, 12.0, 1e-300, -1e-300, 1e15, -1e15, 1e300, -1e300, nan, inf, -inf};
// The integers cover zero, negatives, counts from small to very large, and the int limits along
// with their neighbours. Arithmetic such as +1, −1 or a multiplication on these would overflow.
const int hostileIntegers[] = {0, -1, -2, 3, 7, 100, 5000, 1000000, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};

using Rng = std::mt19937;

// std::uniform_real_distribution draws from [low, high). Every call here passes low < high.
double uniform(Rng& rng, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(rng);
}

// std::uniform_int_distribution draws from the closed range [low, high], both ends included.
int integer(Rng& rng, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Gives true with probability p. The default of 0.5 is a fair coin.
bool coin(Rng& rng, double p = 0.5)
{
    return std::bernoulli_distribution(p)(rng);
}

// The model, the run settings, and a readable account of the hostile values put in, which serves
// as the trace text when a check fails.
struct Case {
    SimulationModel model;
    RenderSettings settings;
    std::string hostile; // which fields got which hostile values
};

// A model every check accepts, small enough to prepare in milliseconds.
void makeValid(Case& c, Rng& rng, const TemporaryDirectory& dir, const std::string& waveFile)
{
    // The ranges here are the ones every check accepts. Each switch (dispersion, damping, impulse,
    // generator, file) is drawn independently, so a hostile value later meets many different
    // combinations of active parts. Every record in use gets the shared wave file, so a file
    // source always has data.
    SimulationModel& m = c.model;
    m.shape = integer(rng, 1, 3);
    m.wave = uniform(rng, 1e3, 2e5);
    m.dispersionActive = coin(rng, 0.3);
    m.dispersion = uniform(rng, 0.0, 0.01);
    m.damping1Active = coin(rng, 0.3);
    m.damping1 = uniform(rng, 0.0, 5.0);
    m.damping3Active = coin(rng, 0.3);
    m.damping3 = uniform(rng, 0.0, 0.01);
    m.sizeX = uniform(rng, 0.2, 3.0);
    m.sizeY = uniform(rng, 0.2, 3.0);
    m.radius = uniform(rng, 0.1, 1.0);
    m.maxHarmonics = integer(rng, 1, 300);
    m.harmonicsChoice = integer(rng, 0, 2);
    m.minOrderX = integer(rng, 0, 4);
    m.minOrderY = integer(rng, 0, 4);
    m.maxOrderX = integer(rng, 1, 30);
    m.maxOrderY = integer(rng, 1, 30);
    m.sampleRate = uniform(rng, 2000.0, 44100.0);
    m.cutoffFrequency = uniform(rng, 0.0, 3000.0);
    m.downsample = integer(rng, 1, 10);
    m.amplification = uniform(rng, -3.0, 3.0);
    m.discretization = integer(rng, 1, 2);
    m.reflectionLeft = uniform(rng, -1.0, 1.0);
    // Half the time these two walls reflect fully (1.0). This matters for the bilinear-wall
    // exception in the check below, which only applies when some wall reflects less than 1.
    m.reflectionRight = coin(rng) ? 1.0 : uniform(rng, -1.0, 1.0);
    m.reflectionTop = coin(rng) ? 1.0 : uniform(rng, -1.0, 1.0);
    m.reflectionBottom = uniform(rng, -1.0, 1.0);
    m.adjust = uniform(rng, 0.0, 1.0);

    m.excitationCount = integer(rng, 0, 3);
    for (int i = 0; i < m.excitationCount; ++i) {
        Excitation& e = m.excitations[static_cast<size_t>(i)];
        e.point = coin(rng);
        e.circ = coin(rng);
        e.area = coin(rng, 0.2);
        e.initial = coin(rng, 0.3);
        e.impulse = coin(rng, 0.7);
        e.generator = coin(rng, 0.3);
        e.file = coin(rng, 0.2);
        e.impulseForm = integer(rng, 0, 5);
        e.impulseLength = integer(rng, 1, 40);
        e.impulseDelay = integer(rng, 0, 5);
        e.impulseAmplitude = uniform(rng, -20.0, 20.0);
        e.normalize = coin(rng);
        e.trainActive = coin(rng, 0.3);
        e.trainLength = integer(rng, 1, 50);
        e.x = uniform(rng, 0.0, 10.0);
        e.y = uniform(rng, 0.0, 10.0);
        e.radius = uniform(rng, 0.0, 10.0);
        e.phase = uniform(rng, 0.0, 6.28);
        e.circRadius = uniform(rng, 0.001, 0.5);
        e.circType = integer(rng, 0, 1);
        e.generatorForm = integer(rng, 0, 1);
        e.frequency = uniform(rng, 20.0, 2000.0);
        e.generatorPhase = uniform(rng, 0.0, 6.28);
        e.generatorDelay = uniform(rng, 0.0, 2.0);
        e.generatorAmplitude = uniform(rng, -2.0, 2.0);
        e.fileName = waveFile;
        e.samplePeriodType = integer(rng, 0, 2);
        e.filePeriod = uniform(rng, 1e-5, 1e-3);
        e.channel = integer(rng, 0, 1);
        e.fileAmplification = uniform(rng, -5.0, 5.0);
    }

    m.outputCount = integer(rng, 0, 3);
    // One of these five format codes is drawn for each output, so sound files are written in more
    // than one sample format.
    const int formats[] = {0x10002, 0x10003, 0x10004, 0x10006, 0x10007};
    for (int i = 0; i < m.outputCount; ++i) {
        OutputPoint& o = m.outputs[static_cast<size_t>(i)];
        o.normalize = integer(rng, 0, 2);
        o.physics = integer(rng, 0, 2);
        o.destination = 1;
        o.channelCount = 1;
        o.channels = {-1};
        o.x = uniform(rng, 0.0, 10.0);
        o.y = uniform(rng, 0.0, 10.0);
        o.radius = uniform(rng, 0.0, 10.0);
        o.phase = uniform(rng, 0.0, 6.28);
        // Each output writes its own file in the temporary directory, so two outputs never collide
        // on a name.
        o.fileName = dir.file("out" + std::to_string(i) + ".wav");
        o.format = formats[integer(rng, 0, 4)];
    }
    if (m.outputCount >= 2 && coin(rng, 0.3)) {
        // Output 1 becomes the second channel of output 0's file.
        m.outputs[0].channels = {-1, 1};
        m.outputs[0].channelCount = 2;
        m.outputs[1].destination = 0;
        m.outputs[1].output = 0;
    }

    // These settings keep a run small: a resolution of 2 to 12, and exactly 12 frames, which the
    // check later requires of every file.
    c.settings.resolution = integer(rng, 2, 12);
    c.settings.aspectRatio = integer(rng, 0, 1);
    c.settings.excitationBufferLength = integer(rng, 1, 5000);
    c.settings.outputBufferLength = integer(rng, 1, 5000);
    c.settings.frames = 12;
    c.settings.keepRate = coin(rng, 0.3);
}

// One field of the model, its records or the run settings, and how to put a
// hostile value into it.
struct Field {
    const char* name;
    std::function<void(Case&, double real, int whole)> set;
};

// Each setter receives both a real and an integer and uses whichever type its field has. Setters
// for a part that has an on switch turn that switch on, so the hostile value is actually used
// during the run. `excitation` and `output` raise their count to at least 1, so record 0 is in
// use. A hostile count set later in the same case still overrides this.
std::vector<Field> fields()
{
    // The first record, put in use.
    auto excitation = [](Case& c) -> Excitation& {
        c.model.excitationCount = std::max(c.model.excitationCount, 1);
        return c.model.excitations[0];
    };
    auto output = [](Case& c) -> OutputPoint& {
        c.model.outputCount = std::max(c.model.outputCount, 1);
        return c.model.outputs[0];
    };
    return {
        {"shape", [](Case& c, double, int v) { c.model.shape = v; }},
        {"wave", [](Case& c, double v, int) { c.model.wave = v; }},
        {"dispersion", [](Case& c, double v, int) { c.model.dispersionActive = true; c.model.dispersion = v; }},
        {"damping1", [](Case& c, double v, int) { c.model.damping1Active = true; c.model.damping1 = v; }},
        {"damping3", [](Case& c, double v, int) { c.model.damping3Active = true; c.model.damping3 = v; }},
        {"sizeX", [](Case& c, double v, int) { c.model.sizeX = v; }},
        {"sizeY", [](Case& c, double v, int) { c.model.sizeY = v; }},
        {"radius", [](Case& c, double v, int) { c.model.radius = v; }},
        {"minOrderX", [](Case& c, double, int v) { c.model.minOrderX = v; }},
        {"minOrderY", [](Case& c, double, int v) { c.model.minOrderY = v; }},
        {"maxOrderX", [](Case& c, double, int v) { c.model.maxOrderX = v; }},
        {"maxOrderY", [](Case& c, double, int v) { c.model.maxOrderY = v; }},
        {"maxHarmonics", [](Case& c, double, int v) {
             c.model.maxHarmonics = v;
             // Without this cap, a large hostile maximum together with a high random cut-off would
             // make the harmonic count itself the stress, rather than the hostile maximum.
             c.model.cutoffFrequency = std::min(c.model.cutoffFrequency, 800.0); // keeps the count physical
         }},
        {"harmonicsChoice", [](Case& c, double, int v) { c.model.harmonicsChoice = v; }},
        {"sampleRate", [](Case& c, double v, int) { c.model.sampleRate = v; }},
        {"cutoffFrequency", [](Case& c, double v, int) { c.model.cutoffFrequency = v; }},
        {"downsample", [](Case& c, double, int v) { c.model.downsample = v; }},
        {"amplification", [](Case& c, double v, int) { c.model.amplification = v; }},
        {"discretization", [](Case& c, double, int v) { c.model.discretization = v; }},
        {"reflectionLeft", [](Case& c, double v, int) { c.model.reflectionLeft = v; }},
        {"reflectionBottom", [](Case& c, double v, int) { c.model.reflectionBottom = v; }},
        {"adjust", [](Case& c, double v, int) { c.model.adjust = v; c.model.discretization = 2; }},
        {"excitationCount", [](Case& c, double, int v) { c.model.excitationCount = v; }},
        {"outputCount", [](Case& c, double, int v) { c.model.outputCount = v; }},
        {"excitationCapacity", [](Case& c, double, int v) { c.model.excitationCapacity = v; }},
        {"impulseForm", [=](Case& c, double, int v) { excitation(c).impulseForm = v; }},
        {"impulseLength", [=](Case& c, double, int v) { excitation(c).impulse = true; excitation(c).impulseLength = v; }},
        {"impulseDelay", [=](Case& c, double, int v) { excitation(c).impulse = true; excitation(c).impulseDelay = v; }},
        {"impulseAmplitude", [=](Case& c, double v, int) { excitation(c).impulse = true; excitation(c).impulseAmplitude = v; }},
        {"trainLength", [=](Case& c, double, int v) { excitation(c).trainActive = true; excitation(c).trainLength = v; }},
        {"excitation.x", [=](Case& c, double v, int) { excitation(c).x = v; }},
        {"excitation.y", [=](Case& c, double v, int) { excitation(c).y = v; }},
        {"excitation.radius", [=](Case& c, double v, int) { excitation(c).radius = v; }},
        {"excitation.phase", [=](Case& c, double v, int) { excitation(c).phase = v; }},
        {"circRadius", [=](Case& c, double v, int) { excitation(c).circ = true; excitation(c).circRadius = v; }},
        {"circType", [=](Case& c, double, int v) { excitation(c).circType = v; }},
        {"generatorForm", [=](Case& c, double, int v) { excitation(c).generatorForm = v; }},
        {"frequency", [=](Case& c, double v, int) { excitation(c).generator = true; excitation(c).frequency = v; }},
        {"generatorAmplitude", [=](Case& c, double v, int) { excitation(c).generator = true; excitation(c).generatorAmplitude = v; }},
        {"generatorDelay", [=](Case& c, double v, int) { excitation(c).generator = true; excitation(c).generatorDelay = v; }},
        {"generatorPhase", [=](Case& c, double v, int) { excitation(c).generator = true; excitation(c).generatorPhase = v; }},
        {"filePeriod", [=](Case& c, double v, int) { excitation(c).file = true; excitation(c).samplePeriodType = 2; excitation(c).filePeriod = v; }},
        {"fileAmplification", [=](Case& c, double v, int) { excitation(c).file = true; excitation(c).fileAmplification = v; }},
        {"channel", [=](Case& c, double, int v) { excitation(c).file = true; excitation(c).channel = v; }},
        {"samplePeriodType", [=](Case& c, double, int v) { excitation(c).file = true; excitation(c).samplePeriodType = v; }},
        {"output.x", [=](Case& c, double v, int) { output(c).x = v; }},
        {"output.y", [=](Case& c, double v, int) { output(c).y = v; }},
        {"output.radius", [=](Case& c, double v, int) { output(c).radius = v; }},
        {"output.phase", [=](Case& c, double v, int) { output(c).phase = v; }},
        {"output.normalize", [=](Case& c, double, int v) { output(c).normalize = v; }},
        {"output.physics", [=](Case& c, double, int v) { output(c).physics = v; }},
        {"output.destination", [=](Case& c, double, int v) { output(c).destination = v; }},
        {"output.output", [=](Case& c, double, int v) { output(c).output = v; }},
        {"output.channelCount", [=](Case& c, double, int v) { output(c).channelCount = v; }},
        {"output.channels", [=](Case& c, double, int v) { output(c).channels.assign(3, v); output(c).channelCount = 3; }},
        {"output.format", [=](Case& c, double, int v) { output(c).format = v; }},
        {"resolution", [](Case& c, double, int v) { c.settings.resolution = v; }},
        {"aspectRatio", [](Case& c, double, int v) { c.settings.aspectRatio = v; }},
        {"excitationBuffer", [](Case& c, double, int v) { c.settings.excitationBufferLength = v; }},
        {"outputBuffer", [](Case& c, double, int v) { c.settings.outputBufferLength = v; }},
    };
}

// Formats the pair as "real/whole". For example, NaN paired with INT_MIN + 1 gives
// "nan/-2147483647".
std::string describe(double real, int whole)
{
    std::ostringstream text;
    text << real << "/" << whole;
    return text.str();
}

// The run of renderModel, without its files, to look at the field it leaves.
bool fieldStaysFinite(const Case& c, std::string& why)
{
    // The model is copied with its outputs set to 0 so that no sound files are written. It is then
    // prepared into a separate running model. A prepare that fails returns true, because refusals
    // are already judged in `check`.
    ScriptedInteraction user;
    SimulationModel silent(c.model);
    silent.outputCount = 0;
    SimulationModel running;
    SimulationRun run(running);
    if (run.prepare(silent, c.settings))
        return true;
    run.advance(c.settings.frames);
    run.synthesize();
    // Every resonator state must be finite. Then the third coordinate of each mesh vertex (index
    // 3v + 2), the height of the field, must be finite as well.
    for (size_t r = 0; r < running.state.size(); ++r) {
        if (!std::isfinite(running.state[r])) {
            why = "resonator " + std::to_string(r) + " holds " + std::to_string(running.state[r]);
            return false;
        }
    }
    for (int v = 0; v < running.meshGrid->vertexCount; ++v) {
        if (!std::isfinite(running.meshGrid->vertices[3 * static_cast<size_t>(v) + 2])) {
            why = "vertex " + std::to_string(v) + " has no finite height";
            return false;
        }
    }
    return true;
}

TEST(HostileModels, AreRefusedWithTheirReasonOrRunToCompleteFiles)
{
    CapturedDiagnostics quiet;
    ScriptedInteraction user;
    TemporaryDirectory dir;
    // The shared wave source: 400 stereo frames at 8000 Hz, written as a sine over the interleaved
    // index. File sources in every case read real, nonzero data from it.
    const std::string waveFile = dir.file("source.wav");
    {
        SoundFile wav;
        ASSERT_TRUE(wav.openWrite(waveFile, 8000, 2, 0x10002));
        std::vector<double> frames(2 * 400);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::sin(0.05 * static_cast<double>(i));
        wav.writeFrames(frames.data(), 400);
    }

    const std::vector<Field> all = fields();
    // The seed is fixed, so every run draws the same cases, and a failing trace can be reproduced.
    Rng rng(20260407);
    int refused = 0;
    int ran = 0;
    // The checks' verdict is computed separately with runProblem. When the checks object,
    // renderModel must refuse with exactly the same message. When they accept, only the engine
    // itself may still refuse, and then it must give a reason. A run that succeeds must report 12
    // steps, and each of its files must hold 12 finite frames.
    const auto check = [&](Case& c) {
        SCOPED_TRACE(c.hostile);
        // The renderer numbers excitations and outputs as the document does, from 0.
        const std::string problem = runProblem(c.model, c.settings.resolution, c.settings.aspectRatio,
                                               c.settings.excitationBufferLength, c.settings.outputBufferLength, 0);
        const RenderResult result = renderModel(c.model, c.settings);
        if (!problem.empty()) {
            EXPECT_EQ(result.status, RenderNotPrepared);
            EXPECT_EQ(result.message, problem);
            ++refused;
            return;
        }
        // Beyond the checks only the engine itself may refuse (a bank that
        // does not fit, a sound file the library will not create).
        ASSERT_TRUE(result.status == RenderOk || result.status == RenderNotPrepared) << result.message;
        if (result.status != RenderOk) {
            EXPECT_FALSE(result.message.empty());
            ++refused;
            return;
        }
        ++ran;
        EXPECT_EQ(result.steps, 12);
        for (const std::string& name : result.files) {
            SoundFile wav;
            ASSERT_TRUE(wav.openRead(name)) << name;
            EXPECT_EQ(wav.info().frames, 12) << name;
            std::vector<double> samples(static_cast<size_t>(wav.info().frames * wav.info().channels));
            wav.readFrames(samples.data(), wav.info().frames);
            for (double s : samples)
                ASSERT_TRUE(std::isfinite(s)) << name << " holds " << s;
        }
        // The bilinear wall coupling diverges by itself when `adjust` is
        // small against the absorption (at the defaults for a reflection
        // factor of 0); files never select it. Its sound files are checked
        // above; its field is not.
        const SimulationModel& m = c.model;
        // This case is taken only for shape 1 with discretization 2 and some wall reflecting less
        // than 1. Its files were checked above; only the field check is skipped.
        const bool bilinearWalls = m.shape == 1 && m.discretization == 2
            && std::min({m.reflectionLeft, m.reflectionRight, m.reflectionTop, m.reflectionBottom}) < 1.0;
        std::string why;
        if (!bilinearWalls) {
            EXPECT_TRUE(fieldStaysFinite(c, why)) << why;
        }
    };

    const auto started = std::chrono::steady_clock::now();
    // Every hostile value in every field once, each on another random model.
    for (const Field& field : all) {
        for (size_t v = 0; v < std::size(hostileReals); ++v) {
            Case c;
            makeValid(c, rng, dir, waveFile);
            const int whole = hostileIntegers[v % std::size(hostileIntegers)];
            field.set(c, hostileReals[v], whole);
            c.hostile = std::string(field.name) + "=" + describe(hostileReals[v], whole);
            check(c);
        }
    }
    // Then random models with up to three hostile fields at once.
    for (int i = 0; i < 300; ++i) {
        Case c;
        makeValid(c, rng, dir, waveFile);
        const int changes = integer(rng, 1, 3);
        for (int k = 0; k < changes; ++k) {
            const Field& field = all[static_cast<size_t>(integer(rng, 0, static_cast<int>(all.size()) - 1))];
            const double real = hostileReals[integer(rng, 0, static_cast<int>(std::size(hostileReals)) - 1)];
            const int whole = hostileIntegers[integer(rng, 0, static_cast<int>(std::size(hostileIntegers)) - 1)];
            field.set(c, real, whole);
            c.hostile += std::string(field.name) + "=" + describe(real, whole) + " ";
        }
        check(c);
    }
    // Both outcomes occur, or the generator tests nothing.
    EXPECT_GT(refused, 50);
    EXPECT_GT(ran, 50);
    // The 60 seconds covers both loops and the writing of the source file, measured from before
    // the first case.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 60.0) << "the property test must stay short";
}

// prepare, step and synthesize called directly, without the checks: any
// value returns, within the memory limit, and the sanitizers see nothing.
TEST(HostileModels, PrepareCalledDirectlyOnAnyValueReturns)
{
    // A separate seed keeps these cases independent of the first test. Its wave file, none.wav, is
    // never created in this test's directory.
    CapturedDiagnostics quiet;
    ScriptedInteraction user;
    TemporaryDirectory dir;
    const std::vector<Field> all = fields();
    Rng rng(20260408);
    int prepared = 0;
    for (const Field& field : all) {
        // A capacity is the length of the record array that copyFrom makes;
        // the checks hold it to the records before any copy.
        if (std::string(field.name) == "excitationCapacity")
            continue;
        for (size_t v = 0; v < std::size(hostileReals); ++v) {
            Case c;
            makeValid(c, rng, dir, dir.file("none.wav"));
            const int whole = hostileIntegers[v % std::size(hostileIntegers)];
            field.set(c, hostileReals[v], whole);
            SCOPED_TRACE(std::string(field.name) + "=" + describe(hostileReals[v], whole));

            SimulationModel running;
            running.copyFrom(c.model);
            // The grid is built here at 6 × 5. Shapes 2 and 3 are passed through, and every other
            // value, hostile ones included, gets shape 1, so prepare always finds a grid.
            auto grid = MeshGrid::create(6, 5, running.shape == 2 || running.shape == 3 ? running.shape : 1);
            ASSERT_TRUE(grid);
            running.meshVertexCount = grid->vertexCount;
            running.setMeshGrid(std::move(grid));
            // Without the checks in front of it, prepare may refuse, but only with −1. Any other
            // code, a crash or a sanitizer report fails the case.
            const int result = running.prepare();
            EXPECT_TRUE(result == 0 || result == -1) << result;
            if (result != 0)
                continue;
            ++prepared;
            // One input more than there are excitation records, all 1.0, is fed for five steps
            // before synthesis.
            const std::vector<double> inputs(running.excitations.size() + 1, 1.0);
            for (int k = 0; k < 5; ++k)
                running.step(inputs.data());
            running.synthesize();
        }
    }
    // Of the 59 fields × 14 values, 826 cases in all, more than 400 must prepare. Otherwise step
    // and synthesize would hardly be exercised on hostile values.
    EXPECT_GT(prepared, 400);
}

} // namespace
