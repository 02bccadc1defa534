// The fast step against the straightforward per-sample step on small models
// of every form: per-sample and in blocks, at every instruction-set level the
// processor has, on one and two threads. Output samples, energy lines and the
// bank must agree within 1e-10 of the magnitudes summed; one and two threads
// must agree exactly.

#include "EngineFixtures.h"
#include "StepKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

constexpr int frames = 450;
constexpr double relative = 1e-10;

// How a form's walls absorb.
enum Walls {
    Rigid,    // all reflection factors 1
    TwoWalls, // x1 = 0 at `reflection`, x2 = sizeY at −`reflection`
    Around,   // all four: x1 = 0 and x2 = 0 at `reflection`, the others at −`reflection`, 0.9
    Switched  // Around from frame switchOn until frame switchOff, rigid before and after
};
constexpr int switchOn = 150;
constexpr int switchOff = 300;

struct Form {
    const char* name;
    int shape;
    int discretization;
    double reflection;
    double sizeX;
    double sizeY;
    int outputs;
    Walls walls = Rigid;
    // Lowest orders: rows and columns without harmonics, runs of m that
    // start at an odd order.
    int minOrderX = 0;
    int minOrderY = 0;
    // Frequency-dependent damping (m²/s): every resonator its own coefA2.
    double damping3 = 0.0;
};

const Form forms[] = {
    {"rectangle", 1, 1, 1.0, 1.0, 0.7, 2},
    {"rectangle_walls", 1, 1, 0.6, 1.0, 0.7, 2, TwoWalls},
    {"rectangle_walls_around", 1, 1, 0.6, 1.0, 0.7, 2, Around, 0, 0, 0.01},
    {"rectangle_walls_around_one_output", 1, 1, 0.6, 1.2, 0.55, 1, Around},
    {"rectangle_walls_switched", 1, 1, 0.6, 1.0, 0.7, 2, Switched},
    {"rectangle_walls_lowest_orders", 1, 1, 0.6, 1.0, 0.7, 1, Around, 2, 3},
    {"rectangle_bilinear", 1, 2, 1.0, 1.0, 0.7, 2},
    {"rectangle_bilinear_walls", 1, 2, 0.6, 1.0, 0.7, 2, TwoWalls},
    {"rectangle_bilinear_walls_around", 1, 2, 0.6, 1.0, 0.7, 1, Around, 0, 0, 0.01},
    {"rectangle_bilinear_walls_switched", 1, 2, 0.6, 1.0, 0.7, 2, Switched},
    {"rectangle_bilinear_walls_lowest_orders", 1, 2, 0.6, 1.0, 0.7, 2, Around, 3, 1},
    {"tall_rectangle_bilinear_walls", 1, 2, 0.6, 0.45, 1.2, 1, TwoWalls},
    {"triangle", 3, 1, 1.0, 0.9, 0.9, 2},
    {"triangle_walls", 3, 1, 0.6, 0.9, 0.9, 2, TwoWalls},
    {"triangle_walls_around", 3, 1, 0.6, 0.9, 0.9, 1, Around},
    {"triangle_walls_switched", 3, 1, 0.6, 0.9, 0.9, 2, Switched, 0, 0, 0.01},
    // A triangle keeps the impulse-invariant wall factors under the bilinear
    // update, and with absorbing walls that grows without bound (the
    // reference too): it is compared without wall feedback only.
    {"triangle_bilinear", 3, 2, 1.0, 0.9, 0.9, 1},
    {"circle", 2, 1, 1.0, 0.0, 0.0, 2},
    // A circle's update does not depend on the discretisation setting.
    {"circle_bilinear_setting", 2, 2, 1.0, 0.0, 0.0, 1},
    {"circle_without_outputs", 2, 1, 1.0, 0.0, 0.0, 0},
};

const Form& formNamed(const std::string& name)
{
    for (const Form& form : forms) {
        if (name == form.name)
            return form;
    }
    ADD_FAILURE() << "no form " << name;
    return forms[0];
}

void PrintTo(const Form& form, std::ostream* out)
{
    *out << form.name;
}

void build(SimulationModel& model, const Form& form)
{
    model.shape = form.shape;
    model.discretization = form.discretization;
    model.sizeX = form.sizeX;
    model.sizeY = form.sizeY;
    model.radius = 0.5;
    model.sampleRate = 8000.0;
    model.samplePeriod = 1.0 / model.sampleRate;
    model.cutoffFrequency = form.shape == 2 ? 3000.0 : 2600.0;
    model.damping1Active = true;
    model.damping1 = 3.0;
    model.damping3Active = form.damping3 > 0.0;
    model.damping3 = form.damping3;
    model.minOrderX = form.minOrderX;
    model.minOrderY = form.minOrderY;
    if (form.walls == TwoWalls || form.walls == Around) {
        model.reflectionLeft = form.reflection;
        model.reflectionBottom = -form.reflection;
    }
    if (form.walls == Around) {
        model.reflectionTop = form.reflection;
        model.reflectionRight = 0.9;
    }
    model.excitationCount = 2;
    Excitation& hit = model.excitations[0];
    hit.point = true;
    hit.circ = false;
    hit.initial = true;
    hit.impulse = true;
    hit.x = 2.2;
    hit.y = 6.1;
    hit.radius = 3.3;
    hit.phase = 0.4;
    Excitation& drive = model.excitations[1];
    drive.point = false;
    drive.circ = true;
    drive.circRadius = 0.08;
    drive.impulse = false;
    drive.generator = true;
    drive.x = 7.5;
    drive.y = 3.3;
    drive.radius = 6.0;
    drive.phase = 2.0;
    model.outputCount = form.outputs;
    for (int o = 0; o < form.outputs; ++o) {
        OutputPoint& out = model.outputs[static_cast<size_t>(o)];
        out.physics = o;
        out.x = o == 0 ? 3.1 : 8.8;
        out.y = o == 0 ? 8.2 : 1.7;
        out.radius = o == 0 ? 4.5 : 7.0;
        out.phase = o == 0 ? 1.1 : 5.0;
    }
}

// Prepares the model and makes its outputs keep every raw sample.
void prepare(SimulationModel& model, const Form& form)
{
    build(model, form);
    ASSERT_EQ(prepareOn(model, 9, 7), 0) << form.name;
    ASSERT_GT(model.harmonicCount, 60) << form.name;
    for (int o = 0; o < form.outputs; ++o) {
        OutputPoint& out = model.outputs[static_cast<size_t>(o)];
        // The velocity weights are made; recording the raw sum is enough here.
        out.physics = 0;
        out.sampleBuffer.assign(frames + 1, 0.0);
        out.bufferCount = 0;
    }
}

double sample(int k, int e)
{
    return std::sin(0.37 * k + 1.3 * e) * (1.0 + e);
}

bool delivers(int k)
{
    return (k / 9) % 3 != 2;
}

struct Feed {
    std::vector<double> inputs;
    std::vector<unsigned char> delivering;
    Feed() : inputs(2 * frames), delivering(frames)
    {
        for (int k = 0; k < frames; ++k) {
            inputs[static_cast<size_t>(2 * k)] = sample(k, 0);
            inputs[static_cast<size_t>(2 * k + 1)] = sample(k, 1);
            delivering[static_cast<size_t>(k)] = delivers(k) ? 1 : 0;
        }
    }
};

// Rule E as the per-sample step sees it: the excitations' delivery flags.
void flag(SimulationModel& model, int k)
{
    model.excitations[0].deliveryFlags = delivers(k) ? Excitation::DeliveringImpulse : 0;
    model.excitations[1].deliveryFlags = 0;
}

// The walls of a Switched form change before these frames, as the physics
// dialog changes them during a run: new factors, then the coupling again.
void changeWalls(SimulationModel& model, const Form& form, int k)
{
    if (form.walls != Switched || (k != switchOn && k != switchOff))
        return;
    const double r = k == switchOn ? form.reflection : 1.0;
    model.reflectionLeft = r;
    model.reflectionTop = r;
    model.reflectionRight = k == switchOn ? 0.9 : 1.0;
    model.reflectionBottom = k == switchOn ? -r : 1.0;
    if (model.shape == 1 && model.discretization == 2)
        model.computeWallCouplingBilinear();
    else
        model.computeWallCouplingImpulseInvariant();
    EXPECT_EQ(model.wallFeedback, k == switchOn);
}

// Frames to the next change of the walls (or to the end).
int framesToChange(const Form& form, int k)
{
    if (form.walls == Switched) {
        for (int change : {switchOn, switchOff}) {
            if (k < change)
                return change - k;
        }
    }
    return frames - k;
}

struct Recording {
    std::vector<std::vector<double>> samples; // per output
    std::vector<std::pair<int, double>> energies;
    std::vector<double> state, previousState, input, previousInput;
};

Recording collect(const SimulationModel& model, const std::string& diagnostics)
{
    Recording run;
    for (int o = 0; o < model.outputCount; ++o) {
        const OutputPoint& out = model.outputs[static_cast<size_t>(o)];
        run.samples.emplace_back(out.sampleBuffer.begin(), out.sampleBuffer.begin() + out.bufferCount);
    }
    std::istringstream lines(diagnostics);
    std::string line;
    while (std::getline(lines, line)) {
        int counter = 0;
        double energy = 0.0;
        if (std::sscanf(line.c_str(), "Restenergie E%d = %lf", &counter, &energy) == 2)
            run.energies.emplace_back(counter, energy);
    }
    run.state = model.state;
    run.previousState = model.previousState;
    run.input = model.input;
    run.previousInput = model.previousInput;
    return run;
}

// The reference run, with the magnitude of every output sample's terms.
struct Reference {
    Recording run;
    std::vector<std::vector<double>> magnitudes; // per output, per frame
};

Reference runReference(const Form& form)
{
    Reference reference;
    SimulationModel model;
    CapturedDiagnostics captured;
    {
        ScriptedInteraction user;
        prepare(model, form);
    }
    model.referenceKernels = true;
    const Feed feed;
    const int N = model.harmonicCount;
    reference.magnitudes.assign(static_cast<size_t>(form.outputs), {});
    for (int k = 0; k < frames; ++k) {
        changeWalls(model, form, k);
        flag(model, k);
        model.step(&feed.inputs[static_cast<size_t>(2 * k)]);
        for (int o = 0; o < form.outputs; ++o) {
            double sum = 0.0;
            for (int h = model.outputBlockStart; h < model.outputBlockStart + N; ++h)
                sum += std::fabs(model.outputWeights[static_cast<size_t>(o)][static_cast<size_t>(h)]
                                 * model.state[static_cast<size_t>(h)]);
            reference.magnitudes[static_cast<size_t>(o)].push_back(sum);
        }
    }
    reference.run = collect(model, captured.text);
    return reference;
}

enum class Mode { PerSample, Blocks };

Recording runFast(const Form& form, Mode mode, int level, int threads)
{
    SimulationModel model;
    CapturedDiagnostics captured;
    model.kernelLevel = level;
    model.setThreadCount(threads);
    model.minimumParallelWork = 0; // small as they are, the models run on all threads
    {
        ScriptedInteraction user;
        prepare(model, form);
    }
    const Feed feed;
    if (mode == Mode::PerSample) {
        for (int k = 0; k < frames; ++k) {
            changeWalls(model, form, k);
            flag(model, k);
            model.step(&feed.inputs[static_cast<size_t>(2 * k)]);
        }
    } else {
        // A few single steps first, then blocks of uneven lengths, one longer
        // than the engine's own blocks, cut where the walls change.
        int k = 0;
        for (; k < 3; ++k) {
            flag(model, k);
            model.step(&feed.inputs[static_cast<size_t>(2 * k)]);
        }
        for (int length : {1, 37, 5, 404}) {
            for (int left = std::min(length, frames - k); left > 0;) {
                changeWalls(model, form, k);
                const int count = std::min(left, framesToChange(form, k));
                model.stepBlock(&feed.inputs[static_cast<size_t>(2 * k)], &feed.delivering[static_cast<size_t>(k)],
                                count);
                EXPECT_EQ(model.excitationActive, feed.delivering[static_cast<size_t>(k + count - 1)] != 0);
                k += count;
                left -= count;
            }
        }
        EXPECT_EQ(k, frames);
    }
    EXPECT_EQ(model.sampleCounter, frames);
    return collect(model, captured.text);
}

double largest(const std::vector<double>& values)
{
    double top = 0.0;
    for (double v : values)
        top = std::max(top, std::fabs(v));
    return top;
}

void expectBankNear(const std::vector<double>& fast, const std::vector<double>& reference, const char* what,
                    const std::string& label)
{
    ASSERT_EQ(fast.size(), reference.size()) << label << " " << what;
    const double tolerance = relative * largest(reference) + 1e-300;
    for (size_t r = 0; r < fast.size(); ++r)
        ASSERT_NEAR(fast[r], reference[r], tolerance) << label << " " << what << "[" << r << "]";
}

void expectNear(const Recording& fast, const Reference& reference, const Form& form, const std::string& label)
{
    ASSERT_EQ(fast.samples.size(), reference.run.samples.size()) << label;
    for (size_t o = 0; o < fast.samples.size(); ++o) {
        ASSERT_EQ(fast.samples[o].size(), static_cast<size_t>(frames)) << label;
        for (int k = 0; k < frames; ++k) {
            const double tolerance = relative * reference.magnitudes[o][static_cast<size_t>(k)] + 1e-300;
            ASSERT_NEAR(fast.samples[o][static_cast<size_t>(k)], reference.run.samples[o][static_cast<size_t>(k)], tolerance)
                << label << " output " << o << " frame " << k;
        }
    }
    // The energy is printed with six decimals: compare what the print keeps.
    ASSERT_EQ(fast.energies.size(), reference.run.energies.size()) << label;
    ASSERT_EQ(fast.energies.size(), static_cast<size_t>((frames + 99) / 100)) << label;
    for (size_t j = 0; j < fast.energies.size(); ++j) {
        EXPECT_EQ(fast.energies[j].first, reference.run.energies[j].first) << label;
        EXPECT_NEAR(fast.energies[j].second, reference.run.energies[j].second,
                    relative * reference.run.energies[j].second + 1.5e-6)
            << label;
    }
    expectBankNear(fast.state, reference.run.state, "state", label);
    expectBankNear(fast.previousState, reference.run.previousState, "previousState", label);
    expectBankNear(fast.input, reference.run.input, "input", label);
    if (form.shape != 2 && form.discretization != 1)
        expectBankNear(fast.previousInput, reference.run.previousInput, "previousInput", label);
}

void expectSame(const Recording& a, const Recording& b, const std::string& label)
{
    EXPECT_EQ(a.samples, b.samples) << label;
    EXPECT_EQ(a.energies, b.energies) << label;
    EXPECT_EQ(a.state, b.state) << label;
    EXPECT_EQ(a.previousState, b.previousState) << label;
    EXPECT_EQ(a.input, b.input) << label;
    EXPECT_EQ(a.previousInput, b.previousInput) << label;
}

class FastStep : public ::testing::TestWithParam<Form> {};

TEST_P(FastStep, AgreesWithTheReferenceAtEveryLevelOnOneAndTwoThreads)
{
    const Form form = GetParam();
    const Reference reference = runReference(form);
    ASSERT_EQ(reference.run.energies.size(), static_cast<size_t>((frames + 99) / 100));

    Recording fused[2]; // AVX2 and AVX-512 in blocks
    for (int level = 0; level <= stepkernels::bestLevel(); ++level) {
        for (Mode mode : {Mode::PerSample, Mode::Blocks}) {
            const std::string label = std::string(form.name) + " level " + std::to_string(level)
                + (mode == Mode::Blocks ? " blocks" : " per sample");
            const Recording one = runFast(form, mode, level, 1);
            expectNear(one, reference, form, label + " 1 thread");
            const Recording two = runFast(form, mode, level, 2);
            expectNear(two, reference, form, label + " 2 threads");
            expectSame(one, two, label + ": 1 and 2 threads");
            if (level >= 1 && mode == Mode::Blocks)
                fused[level - 1] = one;
        }
    }
    // Both fuse multiply and add and sum in eight lanes: the same results.
    if (stepkernels::bestLevel() >= 2)
        expectSame(fused[0], fused[1], std::string(form.name) + ": AVX2 and AVX-512");
}

INSTANTIATE_TEST_SUITE_P(Forms, FastStep, ::testing::ValuesIn(forms),
                         [](const auto& info) { return std::string(info.param.name); });

// The field the series of the harmonics gives at every vertex, straight from
// the bank: cosines on a grid that includes the walls (orders above 0 count
// twice, orders beyond the grid not at all), or on each ring of a circle the
// angular cosines and at the centre the plain sum. `scale` receives the sum
// of the magnitudes added at each vertex.
std::vector<double> seriesHeights(const SimulationModel& model, std::vector<double>& scale)
{
    const double pi = 3.14159265358979323846;
    const MeshGrid& grid = *model.meshGrid;
    const int N = model.harmonicCount;
    std::vector<double> heights;
    scale.clear();
    if (model.shape == 2) {
        const int* lengths = nullptr;
        grid.rowLengths(&lengths);
        double centre = 0.0, magnitude = 0.0;
        for (int h = 0; h < N; ++h) {
            centre += model.state[h];
            magnitude += std::fabs(model.state[h]);
        }
        heights.push_back(centre);
        scale.push_back(magnitude);
        for (int p = 1; p < grid.rows; ++p) {
            for (int j = 0; j < lengths[p]; ++j) {
                double sum = 0.0;
                magnitude = 0.0;
                for (int h = 0; h < N; ++h) {
                    const double term = model.state[static_cast<size_t>(p) * N + h]
                        * std::cos(model.harmonics[h].m * 2.0 * pi * j / lengths[p]);
                    sum += term;
                    magnitude += std::fabs(term);
                }
                heights.push_back(sum);
                scale.push_back(magnitude);
            }
        }
        return heights;
    }
    const int C = grid.columns, Rr = grid.rows;
    for (int r = 0; r < Rr; ++r) {
        for (int c = 0; c < (model.shape == 3 ? r + 1 : C); ++c) {
            double sum = 0.0, magnitude = 0.0;
            for (int h = 0; h < N; ++h) {
                const Harmonic& harmonic = model.harmonics[h];
                if (harmonic.n >= C || harmonic.m >= Rr)
                    continue;
                const double term = (harmonic.n ? 2.0 : 1.0) * (harmonic.m ? 2.0 : 1.0) * model.state[h]
                    * std::cos(pi * harmonic.m * r / (Rr - 1)) * std::cos(pi * harmonic.n * c / (C - 1));
                sum += term;
                magnitude += std::fabs(term);
            }
            heights.push_back(sum);
            scale.push_back(magnitude);
        }
    }
    return heights;
}

// After a run of fast blocks, synthesis through the tables made by prepare
// draws the series of the harmonics, computed here term by term.
TEST(FastSynthesis, DrawsTheSeriesOfTheHarmonics)
{
    for (const Form& form : {formNamed("rectangle"), formNamed("triangle"), formNamed("circle")}) {
        QuietEngine quiet;
        SimulationModel model;
        prepare(model, form);
        const Feed feed;
        model.stepBlock(feed.inputs.data(), feed.delivering.data(), 60);
        model.synthesize();
        std::vector<double> scale;
        const std::vector<double> expected = seriesHeights(model, scale);
        ASSERT_EQ(static_cast<int>(expected.size()), model.meshGrid->vertexCount) << form.name;
        double loudest = 0.0;
        for (size_t v = 0; v < expected.size(); ++v) {
            const double drawn = model.meshGrid->vertices[3 * v + 2];
            // Heights are floats: a few units of their last place of what was summed.
            ASSERT_NEAR(drawn, expected[v], 1e-6 * (1.0 + scale[v])) << form.name << " vertex " << v;
            loudest = std::max(loudest, std::fabs(expected[v]));
        }
        EXPECT_GT(loudest, 0.0) << form.name;
    }
}

// stepBlock without inputs or without delivery lets no excitation value in.
TEST(FastStepBlock, NoInputsMeansNoExcitation)
{
    QuietEngine quiet;
    SimulationModel silent, none;
    prepare(silent, forms[0]);
    prepare(none, forms[0]);
    const Feed feed;
    const std::vector<unsigned char> nothing(frames, 0);
    silent.stepBlock(feed.inputs.data(), nothing.data(), 100);
    none.stepBlock(nullptr, feed.delivering.data(), 100);
    EXPECT_FALSE(silent.excitationActive);
    EXPECT_FALSE(none.excitationActive);
    EXPECT_EQ(silent.state, none.state);
    EXPECT_EQ(silent.outputs[0].sampleBuffer, none.outputs[0].sampleBuffer);
}

} // namespace

namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A model that no longer has what prepare handed over (here: the update
// switched without a new prepare) runs the reference step, and says so once.
TEST(FastStepFallback, SaysOnceThatTheReferenceStepRuns)
{
    QuietEngine quiet;
    SimulationModel model;
    prepare(model, formNamed("rectangle_walls"));
    const std::string notice = "the reference step runs";
    EXPECT_EQ(occurrences(quiet.diagnostics.text, notice), 0u) << quiet.diagnostics.text;
    model.discretization = 2;
    const Feed feed;
    for (int k = 0; k < 5; ++k)
        model.step(&feed.inputs[static_cast<size_t>(2 * k)]);
    model.stepBlock(feed.inputs.data(), feed.delivering.data(), 5);
    EXPECT_EQ(occurrences(quiet.diagnostics.text, notice), 1u) << quiet.diagnostics.text;
}

// The wall step keeps its copy of the bank between calls; a stretch of
// reference steps in between (the counter moves on) makes it take the bank
// again, so the run still follows the reference throughout.
TEST(FastStepWalls, TakesTheBankAgainAfterReferenceSteps)
{
    const Form& form = formNamed("rectangle_walls_around");
    const Reference reference = runReference(form);
    for (Mode mode : {Mode::PerSample, Mode::Blocks}) {
        QuietEngine quiet;
        SimulationModel model;
        prepare(model, form);
        const Feed feed;
        for (int k = 0; k < frames;) {
            model.referenceKernels = k >= 100 && k < 130;
            const int count = mode == Mode::Blocks && !model.referenceKernels ? std::min(50, frames - k) : 1;
            if (count == 1) {
                flag(model, k);
                model.step(&feed.inputs[static_cast<size_t>(2 * k)]);
            } else {
                model.stepBlock(&feed.inputs[static_cast<size_t>(2 * k)], &feed.delivering[static_cast<size_t>(k)],
                                count);
            }
            k += count;
        }
        model.referenceKernels = false;
        expectNear(collect(model, quiet.diagnostics.text), reference, form,
                   mode == Mode::Blocks ? "blocks" : "per sample");
    }
}

} // namespace
