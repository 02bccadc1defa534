// Absorbing walls: the closed forms of their decay against quadrature, and
// the reverberation a run shows against the cut-off, the sample rate, the
// two-dimensional Eyring formula and a finite-difference room.

#include "EngineFixtures.h"
#include "ModelCodes.h"
#include "Measure.h"
#include "WallAbsorption.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

constexpr double kFullPi = 3.14159265358979323846;
// c ≈ 355.8 m/s; the tests take c = √kWave wherever a formula needs it.
constexpr double kWave = 126573.98; // c², m²/s²

// Composite Simpson's rule of f over [a, b] with `intervals` (even) pieces.
double simpson(const std::function<double(double)>& f, double a, double b, int intervals = 400)
{
    // Weights 1, 4, 2, 4, …, 2, 4, 1 times h/3; with 4 intervals this is (f₀ + 4f₁ + 2f₂ + 4f₃ +
    // f₄)·h/3, and an odd count would end on the wrong weight.
    const double h = (b - a) / intervals;
    double sum = f(a) + f(b);
    for (int i = 1; i < intervals; ++i)
        sum += f(a + i * h) * (i % 2 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

// A harmonic's eigenfunction; x1, x2 in metres.
double rectangleMode(int m, int n, double X, double Y, double x1, double x2)
{
    // Order n runs along x1 over the length X, order m along x2 over Y; (0, 0) is the constant 1.
    return std::cos(n * kFullPi * x1 / X) * std::cos(m * kFullPi * x2 / Y);
}

double triangleMode(int m, int n, double X, double Y, double x1, double x2)
{
    // In coordinates scaled to u, v in [0, 1] the mode is the sum of both products, so swapping m
    // and n gives the same function.
    const double u = x1 / X;
    const double v = x2 / Y;
    return std::cos(n * kFullPi * u) * std::cos(m * kFullPi * v) + std::cos(m * kFullPi * u) * std::cos(n * kFullPi * v);
}

// Walls keep the default WallAbsorption, which the bands test shows counts as rigid; each test
// then makes the walls it looks at absorbing.
SimulationModel absorbingModel(int shape, double X, double Y)
{
    SimulationModel model;
    model.shape = shape;
    model.sizeX = X;
    model.sizeY = Y;
    model.wave = kWave;
    model.wallModel = WallModel::kAbsorption;
    return model;
}

struct Orders {
    int m;
    int n;
};
// The constant, axial modes along each direction, and oblique modes of low and higher orders.
constexpr Orders kOrders[] = {{0, 0}, {0, 1}, {1, 0}, {2, 2}, {3, 5}, {4, 1}, {0, 7}, {6, 6}};

// c·β·∫_wall ψ² / ∫_room ψ², each wall on its own.
TEST(WallAbsorptionDecay, RectangleClosedFormMatchesQuadrature)
{
    const double X = 4.0, Y = 3.0, alpha = 0.3;
    const double c = std::sqrt(kWave);
    // admittance turns the absorption coefficient α into the β the formula uses.
    const double beta = wallabsorption::admittance(alpha);
    struct Wall {
        const char* name;
        // A pointer to member lets one loop make each wall absorbing in turn.
        WallAbsorption SimulationModel::*member;
        std::function<double(int, int)> integral; // ∫ ψ² along the wall
    };
    // Left and right are x1 = 0 and x1 = X, top and bottom x2 = 0 and x2 = Y; each integral runs
    // along its own wall.
    const Wall walls[] = {
        {"left", &SimulationModel::absorptionLeft,
         [&](int m, int n) { return simpson([&](double y) { return std::pow(rectangleMode(m, n, X, Y, 0.0, y), 2); }, 0.0, Y); }},
        {"right", &SimulationModel::absorptionRight,
         [&](int m, int n) { return simpson([&](double y) { return std::pow(rectangleMode(m, n, X, Y, X, y), 2); }, 0.0, Y); }},
        {"top", &SimulationModel::absorptionTop,
         [&](int m, int n) { return simpson([&](double x) { return std::pow(rectangleMode(m, n, X, Y, x, 0.0), 2); }, 0.0, X); }},
        {"bottom", &SimulationModel::absorptionBottom,
         [&](int m, int n) { return simpson([&](double x) { return std::pow(rectangleMode(m, n, X, Y, x, Y), 2); }, 0.0, X); }},
    };
    for (const Wall& wall : walls) {
        SimulationModel model = absorbingModel(RoomShape::kRectangle, X, Y);
        (model.*wall.member).setUniform(alpha);
        for (const Orders& o : kOrders) {
            // ∫∫ψ² over the room, with 200 × 200 pieces.
            const double area = simpson([&](double y) {
                return simpson([&](double x) { return std::pow(rectangleMode(o.m, o.n, X, Y, x, y), 2); }, 0.0, X, 200);
            }, 0.0, Y, 200);
            // For (0, 0), ψ = 1: the left wall's integral is Y = 3 and the area 12, so the
            // expected damping is c·β/4.
            const double expected = c * beta * wall.integral(o.m, o.n) / area;
            Harmonic h;
            h.m = o.m;
            h.n = o.n;
            EXPECT_NEAR(wallabsorption::harmonicDamping(model, h, 500.0), expected, 1e-6 * expected)
                << wall.name << " (" << o.m << ", " << o.n << ")";
        }
    }
}

TEST(WallAbsorptionDecay, TriangleClosedFormMatchesQuadrature)
{
    const double c = std::sqrt(kWave);
    const double alpha = 0.4;
    const double beta = wallabsorption::admittance(alpha);
    // The isosceles room the modes belong to, and a stretched one.
    for (const auto& [X, Y] : {std::pair{5.0, 5.0}, std::pair{4.0, 6.0}}) {
        // The room is x1/X ≤ x2/Y: for each v = x2/Y, u = x1/X runs over 0 … v.
        const auto roomIntegral = [&, X = X, Y = Y](int m, int n) {
            return X * Y * simpson([&](double v) {
                return simpson([&](double u) { return std::pow(triangleMode(m, n, X, Y, u * X, v * Y), 2); }, 0.0, v, 200);
            }, 0.0, 1.0, 200);
        };
        struct Wall {
            const char* name;
            WallAbsorption SimulationModel::*member;
            std::function<double(int, int)> integral;
        };
        const Wall walls[] = {
            {"left leg x1 = 0", &SimulationModel::absorptionLeft,
             [&, X = X, Y = Y](int m, int n) {
                 return simpson([&](double y) { return std::pow(triangleMode(m, n, X, Y, 0.0, y), 2); }, 0.0, Y);
             }},
            {"bottom leg x2 = Y", &SimulationModel::absorptionBottom,
             [&, X = X, Y = Y](int m, int n) {
                 return simpson([&](double x) { return std::pow(triangleMode(m, n, X, Y, x, Y), 2); }, 0.0, X);
             }},
            {"hypotenuse", &SimulationModel::absorptionHypotenuse,
             [&, X = X, Y = Y](int m, int n) {
                 // The hypotenuse is (tX, tY) for t in [0, 1], so its length element is hypot(X,
                 // Y)·dt, 5√2 ≈ 7.07 for the 5 × 5 room.
                 return std::hypot(X, Y)
                     * simpson([&](double t) { return std::pow(triangleMode(m, n, X, Y, t * X, t * Y), 2); }, 0.0, 1.0);
             }},
        };
        for (const Wall& wall : walls) {
            SimulationModel model = absorbingModel(RoomShape::kTriangle, X, Y);
            (model.*wall.member).setUniform(alpha);
            // The walls that are not the triangle's take no part.
            model.absorptionRight.setUniform(0.9);
            model.absorptionTop.setUniform(0.9);
            for (const Orders& o : kOrders) {
                const double expected = c * beta * wall.integral(o.m, o.n) / roomIntegral(o.m, o.n);
                Harmonic h;
                h.m = o.m;
                h.n = o.n;
                EXPECT_NEAR(wallabsorption::harmonicDamping(model, h, 500.0), expected, 1e-6 * expected)
                    << X << " x " << Y << ", " << wall.name << " (" << o.m << ", " << o.n << ")";
            }
        }
    }
}

// Every oblique mode decays at (2c/S)·Σ β_w·ℓ_w, the circle's every mode.
TEST(WallAbsorptionDecay, ObliqueModesDecayAtTheEyringRate)
{
    const double c = std::sqrt(kWave);
    const double b1 = wallabsorption::admittance(0.1), b2 = wallabsorption::admittance(0.3),
                 b3 = wallabsorption::admittance(0.5), b4 = wallabsorption::admittance(0.7);

    SimulationModel rectangle = absorbingModel(RoomShape::kRectangle, 4.0, 3.0);
    rectangle.absorptionLeft.setUniform(0.1);
    rectangle.absorptionRight.setUniform(0.3);
    rectangle.absorptionTop.setUniform(0.5);
    rectangle.absorptionBottom.setUniform(0.7);
    Harmonic oblique;
    oblique.m = 3;
    oblique.n = 2;
    // The 4 × 3 room has area 12; the left and right walls are 3 m long, top and bottom 4 m, each
    // weighted by its own β.
    EXPECT_NEAR(wallabsorption::harmonicDamping(rectangle, oblique, 700.0),
                2.0 * c / 12.0 * (b1 * 3.0 + b2 * 3.0 + b3 * 4.0 + b4 * 4.0), 1e-9);

    SimulationModel triangle = absorbingModel(RoomShape::kTriangle, 5.0, 5.0);
    triangle.absorptionLeft.setUniform(0.1);
    triangle.absorptionBottom.setUniform(0.3);
    triangle.absorptionHypotenuse.setUniform(0.5);
    // Area 5·5/2 = 12.5, legs of 5 m and a hypotenuse of 5√2 m.
    EXPECT_NEAR(wallabsorption::harmonicDamping(triangle, oblique, 700.0),
                2.0 * c / 12.5 * (b1 * 5.0 + b2 * 5.0 + b3 * 5.0 * std::sqrt(2.0)), 1e-9);

    SimulationModel circle = absorbingModel(RoomShape::kCircle, 1.0, 1.0);
    // Only the radius sets the circle; sizeX and sizeY are 1 and must not matter.
    circle.radius = 2.5;
    circle.absorptionRim.setUniform(0.5);
    const double area = kFullPi * 2.5 * 2.5;
    for (const Orders& o : {Orders{0, 0}, Orders{5, 2}}) {
        Harmonic h;
        h.m = o.m;
        h.n = o.n;
        // Area π·2.5² and rim 2π·2.5 m: the (0, 0) and (5, 2) modes must decay alike.
        EXPECT_NEAR(wallabsorption::harmonicDamping(circle, h, 700.0), 2.0 * c / area * b3 * 2.0 * kFullPi * 2.5, 1e-9);
    }

    // The reflection-factor model takes nothing from the absorption values.
    rectangle.wallModel = WallModel::kReflection;
    // The same room and walls give exactly zero once the wall model is reflection.
    EXPECT_EQ(wallabsorption::harmonicDamping(rectangle, oblique, 700.0), 0.0);
}

TEST(WallAbsorptionBands, InterpolatedInLogFrequencyAndHeldOutside)
{
    WallAbsorption wall;
    // Six band values; the cases below put the band centres at 125, 250, 500, 1000, 2000 and 4000
    // Hz.
    wall.alpha = {0.10, 0.20, 0.40, 0.40, 0.70, 0.90};
    wall.banded = true;
    const struct {
        double frequency;
        double alpha;
    } cases[] = {
        {20.0, 0.10},   {125.0, 0.10},  {250.0, 0.20},
        {std::sqrt(125.0 * 250.0), 0.15}, // half way in log-frequency
        {500.0 * std::pow(2.0, 0.25), 0.40}, {1000.0 * std::pow(2.0, 0.75), 0.625},
        {4000.0, 0.90}, {16000.0, 0.90},
    };
    // 1000·2^0.75 lies three quarters of the way in log-frequency from 1000 Hz (0.40) to 2000 Hz
    // (0.70), so 0.40 + 0.75·0.30 = 0.625; 500·2^0.25 lies between two bands at 0.40 and stays
    // 0.40; 20 Hz and 16 kHz take the end values.
    for (const auto& c : cases)
        EXPECT_NEAR(wall.at(c.frequency), c.alpha, 1e-12) << c.frequency << " Hz";

    WallAbsorption uniform;
    uniform.setUniform(0.35);
    EXPECT_EQ(uniform.at(63.0), 0.35);
    EXPECT_EQ(uniform.at(8000.0), 0.35);
    EXPECT_FALSE(uniform.rigid());
    // A default WallAbsorption counts as rigid, while a uniform 0.35 does not.
    EXPECT_TRUE(WallAbsorption{}.rigid());
}

TEST(WallAbsorptionEyring, PredictionFollowsTheFormula)
{
    SimulationModel room = absorbingModel(RoomShape::kRectangle, 6.0, 6.0);
    for (WallAbsorption* w : {&room.absorptionLeft, &room.absorptionRight, &room.absorptionTop, &room.absorptionBottom})
        w->setUniform(0.3);
    // T = 6·ln 10·π·S / (c·L·(−ln(1 − α))) with area S = 36 and perimeter L = 24: about 1562.5 /
    // 3045.5 ≈ 0.513 s.
    const double expected = 6.0 * std::log(10.0) * kFullPi * 36.0 / (std::sqrt(kWave) * 24.0 * -std::log(0.7));
    EXPECT_NEAR(wallabsorption::eyringReverberationTime(room, 500.0), expected, 1e-12);
    room.absorptionLeft.setUniform(0.0);
    room.absorptionRight.setUniform(0.0);
    // Half the perimeter at 0.3 is a mean of 0.15.
    EXPECT_NEAR(wallabsorption::eyringReverberationTime(room, 500.0),
                6.0 * std::log(10.0) * kFullPi * 36.0 / (std::sqrt(kWave) * 24.0 * -std::log(0.85)), 1e-12);
    SimulationModel rigid = absorbingModel(RoomShape::kRectangle, 6.0, 6.0);
    // With no absorbing wall the predicted time is infinite rather than an error.
    EXPECT_TRUE(std::isinf(wallabsorption::eyringReverberationTime(rigid, 500.0)));
}

// ---- Runs ----

struct Point {
    double x;
    double y;
};

// One initial hit and six listening points, in each form's own coordinates
// (the circle's as radius and angle), all inside the room.
struct Placement {
    Point source;
    std::array<Point, 6> listeners;
};

const Placement& placementFor(int shape)
{
    // The finite-difference room reads the rectangle's points as tenths of the room's width and
    // height.
    static const Placement rectangle{{2.3, 3.1}, {{{7.3, 6.7}, {8.1, 2.2}, {5.5, 8.4}, {1.7, 7.6}, {6.2, 4.1}, {3.9, 1.3}}}};
    static const Placement triangle{{2.1, 6.3}, {{{1.2, 8.8}, {4.4, 7.9}, {0.8, 3.3}, {3.1, 5.2}, {6.6, 9.1}, {2.5, 9.6}}}};
    static const Placement circle{{3.3, 0.4}, {{{2.1, 0.3}, {4.7, 1.9}, {6.3, 3.1}, {7.9, 4.4}, {5.2, 5.6}, {8.6, 2.6}}}};
    // Any shape other than circle and triangle takes the rectangle's placement.
    return shape == RoomShape::kCircle ? circle : shape == RoomShape::kTriangle ? triangle : rectangle;
}

// Defaults: a 6 m square room, cut-off 2 kHz, 22.05 kHz sample rate, α = 0.3 in all bands, half a
// second, first-order absorption.
struct RoomRun {
    int shape = RoomShape::kRectangle;
    double sizeX = 6.0;
    double sizeY = 6.0;
    double radius = 3.5;
    double cutoff = 2000.0;
    double sampleRate = 22050.0;
    std::array<double, WallAbsorption::kBands> alpha{0.3, 0.3, 0.3, 0.3, 0.3, 0.3};
    double seconds = 0.5;
    int accuracy = AbsorptionAccuracy::kFirstOrder;
};

// Copies a run onto a model; every wall gets the same banded α, walls the shape does not have
// included.
void configure(SimulationModel& model, const RoomRun& run)
{
    model.shape = run.shape;
    model.sizeX = run.sizeX;
    model.sizeY = run.sizeY;
    model.radius = run.radius;
    model.wave = kWave;
    model.sampleRate = run.sampleRate;
    // The period is set alongside the rate, so the two stay consistent.
    model.samplePeriod = 1.0 / run.sampleRate;
    model.cutoffFrequency = run.cutoff;
    model.wallModel = WallModel::kAbsorption;
    model.absorptionAccuracy = run.accuracy;
    for (WallAbsorption* w : {&model.absorptionLeft, &model.absorptionRight, &model.absorptionTop,
                              &model.absorptionBottom, &model.absorptionHypotenuse, &model.absorptionRim}) {
        w->alpha = run.alpha;
        w->banded = true;
    }
    const Placement& place = placementFor(run.shape);
    model.excitationCount = 1;
    Excitation& hit = model.excitations[0];
    // Only the initial point hit is on; (x, y) and (radius, phase) get the same pair, so whichever
    // the shape reads is set.
    hit.impulse = false;
    hit.generator = false;
    hit.file = false;
    hit.initial = true;
    hit.point = true;
    hit.circ = false;
    hit.x = place.source.x;
    hit.y = place.source.y;
    hit.radius = place.source.x;
    hit.phase = place.source.y;
    model.outputCount = static_cast<int>(place.listeners.size());
    for (size_t o = 0; o < place.listeners.size(); ++o) {
        OutputPoint& out = model.outputs[o];
        out.x = place.listeners[o].x;
        out.y = place.listeners[o].y;
        out.radius = place.listeners[o].x;
        out.phase = place.listeners[o].y;
    }
}

// The impulse responses of the six listening points.
std::vector<std::vector<double>> impulseResponses(SimulationModel& model, double seconds)
{
    // 0.5 s at 22050 Hz is 11025 frames.
    const int frames = static_cast<int>(std::lround(seconds * model.sampleRate));
    const int grid = model.shape == RoomShape::kCircle ? 2 : 8;
    // A failed preparation returns no responses, which bandTimes turns into NaN in every band.
    if (prepareOn(model, grid, grid) != 0)
        return {};
    for (int o = 0; o < model.outputCount; ++o) {
        // Each buffer holds one sample more than is run and starts with a count of zero; only the
        // first `frames` samples are kept.
        model.outputs[static_cast<size_t>(o)].sampleBuffer.assign(static_cast<size_t>(frames) + 1, 0.0);
        model.outputs[static_cast<size_t>(o)].bufferCount = 0;
    }
    model.stepBlock(nullptr, nullptr, frames);
    std::vector<std::vector<double>> responses;
    for (int o = 0; o < model.outputCount; ++o) {
        const std::vector<double>& buffer = model.outputs[static_cast<size_t>(o)].sampleBuffer;
        responses.emplace_back(buffer.begin(), buffer.begin() + frames);
    }
    return responses;
}

// T30 of one band averaged over the listening points (the measurement the
// sweep summaries and the reverberation script use).
double meanT30(const std::vector<std::vector<double>>& responses, double sampleRate, double centre)
{
    double sum = 0.0;
    for (const std::vector<double>& r : responses)
        sum += Measure::reverberation(r, sampleRate, centre).t30.value_or(std::nan(""));
    return sum / static_cast<double>(responses.size());
}

// T30 per band of one run, NaN where the band cannot be measured.
std::array<double, WallAbsorption::kBands> bandTimes(const RoomRun& run, int* harmonics = nullptr)
{
    QuietEngine quiet;
    SimulationModel model;
    configure(model, run);
    const auto responses = impulseResponses(model, run.seconds);
    if (harmonics)
        *harmonics = model.harmonicCount;
    std::array<double, WallAbsorption::kBands> times{};
    for (int b = 0; b < WallAbsorption::kBands; ++b) {
        const double centre = WallAbsorption::kBandCentres[static_cast<size_t>(b)];
        // A band is measured only when its upper edge, centre·√2, lies within the cut-off: at 2
        // kHz the 1 kHz band (edge 1414 Hz) is measured and the 2 kHz band (edge 2828 Hz) is NaN.
        times[static_cast<size_t>(b)] = responses.empty() || centre * std::sqrt(2.0) > run.cutoff
            ? std::nan("")
            : meanT30(responses, run.sampleRate, centre);
    }
    // The figures behind each verdict, for whoever reads the test's log.
    std::printf("T30 form %d, %g x %g m (r %g), cut-off %g Hz, %g Hz, alpha %g..%g, %d harmonics:", run.shape,
                run.sizeX, run.sizeY, run.radius, run.cutoff, run.sampleRate, run.alpha.front(), run.alpha.back(),
                model.harmonicCount);
    for (const double t : times)
        std::printf(" %.4f", t);
    std::printf("\n");
    return times;
}

// Configures without preparing: the prediction needs only the room and its walls.
double eyring(const RoomRun& run, double centre)
{
    SimulationModel model;
    configure(model, run);
    return wallabsorption::eyringReverberationTime(model, centre);
}

// Harmonics of the model whose frequency lies in the octave band around `centre`.
int harmonicsInBand(const RoomRun& run, double centre)
{
    QuietEngine quiet;
    SimulationModel model;
    configure(model, run);
    // Prepared on the same grid sizes as impulseResponses, so the harmonics counted are the ones a
    // run uses; a failure counts none.
    if (prepareOn(model, run.shape == RoomShape::kCircle ? 2 : 8, run.shape == RoomShape::kCircle ? 2 : 8) != 0)
        return 0;
    int count = 0;
    for (int h = 0; h < model.harmonicCount; ++h) {
        const double f = model.harmonics[static_cast<size_t>(h)].omega / (2.0 * kFullPi);
        // The octave band is [centre/√2, centre·√2), lower edge included.
        count += f >= centre / std::sqrt(2.0) && f < centre * std::sqrt(2.0) ? 1 : 0;
    }
    return count;
}

// Indices into kBandCentres; index 0 is the 125 Hz band.
constexpr int k250 = 1, k500 = 2, k1000 = 3, k2000 = 4, k4000 = 5;

TEST(WallAbsorptionRun, ReverberationDoesNotDependOnCutoffOrSampleRate)
{
    RoomRun base;
    base.seconds = 0.8;
    std::vector<std::pair<std::string, std::array<double, WallAbsorption::kBands>>> runs;
    for (const double cutoff : {1000.0, 2000.0, 4000.0, 8000.0}) {
        RoomRun run = base;
        run.cutoff = cutoff;
        runs.emplace_back("cut-off " + std::to_string(static_cast<int>(cutoff)) + " Hz", bandTimes(run));
    }
    RoomRun faster = base;
    faster.cutoff = 4000.0;
    faster.sampleRate = 44100.0;
    runs.emplace_back("cut-off 4000 Hz at 44100 Hz", bandTimes(faster));

    // The 2 kHz cut-off run is the reference.
    const double reference500 = runs[1].second[k500];
    const double reference1000 = runs[1].second[k1000];
    ASSERT_TRUE(std::isfinite(reference500) && std::isfinite(reference1000));
    for (const auto& [name, times] : runs) {
        EXPECT_NEAR(times[k500], reference500, 0.01 * reference500) << name << ", 500 Hz band";
        // At a 1 kHz cut-off the 1 kHz band (edge 1414 Hz) is NaN and is not compared, while its
        // 500 Hz band (edge 707 Hz) is.
        if (name != "cut-off 1000 Hz") {
            EXPECT_NEAR(times[k1000], reference1000, 0.01 * reference1000) << name << ", 1 kHz band";
        }
    }
}

TEST(WallAbsorptionRun, MoreAbsorptionRingsShorterInEveryBand)
{
    // A 4 m × 3 m room keeps the long decays of small α affordable.
    for (const double cutoff : {1000.0, 2000.0, 4000.0, 8000.0}) {
        std::array<double, WallAbsorption::kBands> previous{};
        // Starting high lets the smallest α pass; each larger α must then ring strictly shorter
        // than the one before.
        previous.fill(1e9);
        for (const double alpha : {0.05, 0.1, 0.3, 0.6}) {
            RoomRun run;
            run.sizeX = 4.0;
            run.sizeY = 3.0;
            run.cutoff = cutoff;
            run.alpha.fill(alpha);
            // The axial modes ring longest; the 125 Hz band holds few others.
            run.seconds = 1.6 * eyring(run, 500.0);
            const auto times = bandTimes(run);
            for (int b = 0; b < WallAbsorption::kBands; ++b) {
                const double centre = WallAbsorption::kBandCentres[static_cast<size_t>(b)];
                if (centre * std::sqrt(2.0) > cutoff)
                    continue;
                const double t = times[static_cast<size_t>(b)];
                // A NaN would make the comparison that follows meaningless, so it stops the test.
                ASSERT_TRUE(std::isfinite(t)) << "alpha " << alpha << ", cut-off " << cutoff << ", band " << centre;
                EXPECT_LT(t, previous[static_cast<size_t>(b)]) << "alpha " << alpha << ", cut-off " << cutoff << ", band " << centre;
                previous[static_cast<size_t>(b)] = t;
            }
        }
    }
}

struct EyringCase {
    const char* name;
    RoomRun run;
};

// Three coefficients for each of three forms, nine cases, all with a 1.5 kHz cut-off so that the
// 500 Hz and 1 kHz bands can be measured.
std::vector<EyringCase> eyringCases()
{
    std::vector<EyringCase> cases;
    for (const double alpha : {0.1, 0.3, 0.6}) {
        RoomRun rectangle;
        rectangle.cutoff = 1500.0;
        rectangle.alpha.fill(alpha);
        RoomRun triangle = rectangle;
        triangle.shape = RoomShape::kTriangle;
        triangle.sizeX = triangle.sizeY = 8.5;
        RoomRun circle = rectangle;
        circle.shape = RoomShape::kCircle;
        circle.radius = 3.5;
        cases.push_back({"rectangle", rectangle});
        cases.push_back({"triangle", triangle});
        cases.push_back({"circle", circle});
    }
    return cases;
}

TEST(WallAbsorptionRun, BandsFullOfHarmonicsFollowEyring)
{
    std::map<std::string, int> checked;
    for (EyringCase c : eyringCases()) {
        // Each case runs 1.3 times its predicted 500 Hz time.
        c.run.seconds = 1.3 * eyring(c.run, 500.0);
        const auto times = bandTimes(c.run);
        for (const int band : {k500, k1000}) {
            const double centre = WallAbsorption::kBandCentres[static_cast<size_t>(band)];
            // Only bands holding at least 300 harmonics are held to Eyring's statistical
            // prediction; sparser bands are skipped.
            if (harmonicsInBand(c.run, centre) < 300)
                continue;
            // The model may ring up to 15 % longer than Eyring, but no more than 5 % shorter.
            const double ratio = times[static_cast<size_t>(band)] / eyring(c.run, centre);
            EXPECT_GE(ratio, 0.95) << c.name << ", alpha " << c.run.alpha[0] << ", band " << centre;
            EXPECT_LE(ratio, 1.15) << c.name << ", alpha " << c.run.alpha[0] << ", band " << centre;
            ++checked[c.name];
        }
    }
    // Every form and coefficient had a band with enough harmonics.
    for (const char* form : {"rectangle", "triangle", "circle"})
        EXPECT_GE(checked[form], 3) << form;
}

TEST(WallAbsorptionRun, EachBandFollowsItsOwnCoefficient)
{
    // α is interpolated between the band centres, so a band sees one α only
    // where its neighbours agree: 500 Hz holds 0.2 across, 4 kHz 0.6.
    RoomRun run;
    run.cutoff = 6000.0;
    // Above 4 kHz, the highest centre, α is held at 0.6; the 6 kHz cut-off keeps that band's upper
    // edge, 5657 Hz, in range.
    run.alpha = {0.2, 0.2, 0.2, 0.2, 0.6, 0.6};
    run.seconds = 1.3 * eyring(run, 500.0);
    const auto times = bandTimes(run);
    for (const int band : {k500, k4000}) {
        const double centre = WallAbsorption::kBandCentres[static_cast<size_t>(band)];
        ASSERT_GE(harmonicsInBand(run, centre), 300) << centre;
        const double ratio = times[static_cast<size_t>(band)] / eyring(run, centre);
        EXPECT_GE(ratio, 0.95) << "band " << centre;
        EXPECT_LE(ratio, 1.15) << "band " << centre;
    }
    // Between them the coefficient rises, and the time falls.
    EXPECT_LT(times[k1000], times[k500]);
    EXPECT_LT(times[k2000], times[k1000]);
    EXPECT_LT(times[k4000], times[k2000]);
}

// An independent reference: the wave equation on a square grid (leapfrog,
// five-point Laplacian, Courant number 1/√2) with walls on the outer nodes
// that obey ∂p/∂n = −(β/c)·∂p/∂t. A missing neighbour is the mirror of the
// one inside, corrected by the wall's loss; a corner has two walls.
struct FiniteDifferenceRoom {
    // Room size and grid spacing in metres; beta is the walls' admittance.
    double sizeX;
    double sizeY;
    double spacing; // m
    double beta;

    // The Courant number c·Δt/Δx = 1/√2 fixes the rate: spacing 0.04 m gives about 12.6 kHz and
    // 0.02 m about 25.2 kHz.
    double sampleRate() const { return std::sqrt(kWave) / (spacing * std::sqrt(0.5)); }

    std::vector<std::vector<double>> impulseResponses(const Placement& place, double seconds) const
    {
        // At 0.04 m a 4 × 3 m room has 100 × 75 intervals and 101 × 76 = 7676 nodes, row j
        // starting at j·(nx + 1).
        const int nx = static_cast<int>(std::lround(sizeX / spacing));
        const int ny = static_cast<int>(std::lround(sizeY / spacing));
        const auto node = [&](const Point& p) {
            // Placement points on the 0 to 10 scale round to the nearest node.
            const int i = static_cast<int>(std::lround(p.x / 10.0 * nx));
            const int j = static_cast<int>(std::lround(p.y / 10.0 * ny));
            return static_cast<size_t>(j) * static_cast<size_t>(nx + 1) + static_cast<size_t>(i);
        };
        const size_t cells = static_cast<size_t>(nx + 1) * static_cast<size_t>(ny + 1);
        // A small displaced bump at rest, as an initial hit: a few grid
        // points wide, so that it holds nothing near the grid's highest
        // frequency, which the scheme never damps. Less its mean: walls that
        // react to the motion never take away a constant pressure, and the
        // model leaves that harmonic silent too. The grid's mean weighs an
        // edge node a half and a corner a quarter.
        std::vector<double> previous(cells, 0.0), current(cells, 0.0), next(cells, 0.0);
        const double width = 1.5 * spacing;
        const double sx = place.source.x / 10.0 * sizeX;
        const double sy = place.source.y / 10.0 * sizeY;
        double sum = 0.0;
        for (int j = 0; j <= ny; ++j) {
            for (int i = 0; i <= nx; ++i) {
                const double dx = i * spacing - sx;
                const double dy = j * spacing - sy;
                const double value = std::exp(-(dx * dx + dy * dy) / (2.0 * width * width));
                current[static_cast<size_t>(j) * static_cast<size_t>(nx + 1) + static_cast<size_t>(i)] = value;
                sum += value * (i == 0 || i == nx ? 0.5 : 1.0) * (j == 0 || j == ny ? 0.5 : 1.0);
            }
        }
        // Edge nodes weigh a half and corners a quarter, so the weights sum to nx·ny and this is
        // the trapezoidal mean.
        const double mean = sum / (static_cast<double>(nx) * static_cast<double>(ny));
        for (double& value : current)
            value -= mean;
        // Equal first two steps start the bump at rest.
        previous = current;

        const double lambda2 = 0.5;
        const double lambda = std::sqrt(lambda2);
        const int frames = static_cast<int>(std::lround(seconds * sampleRate()));
        std::vector<std::vector<double>> responses(place.listeners.size(), std::vector<double>(static_cast<size_t>(frames)));
        for (int k = 0; k < frames; ++k) {
            for (int j = 0; j <= ny; ++j) {
                for (int i = 0; i <= nx; ++i) {
                    const size_t at = static_cast<size_t>(j) * static_cast<size_t>(nx + 1) + static_cast<size_t>(i);
                    const auto value = [&](int ii, int jj) {
                        // Mirror across a wall.
                        ii = ii < 0 ? 1 : ii > nx ? nx - 1 : ii;
                        jj = jj < 0 ? 1 : jj > ny ? ny - 1 : jj;
                        return current[static_cast<size_t>(jj) * static_cast<size_t>(nx + 1) + static_cast<size_t>(ii)];
                    };
                    const double laplacian = value(i - 1, j) + value(i + 1, j) + value(i, j - 1) + value(i, j + 1) - 4.0 * current[at];
                    // The walls touching this node: 0 inside, 1 on an edge, 2 at a corner.
                    const int walls = (i == 0) + (i == nx) + (j == 0) + (j == ny);
                    const double loss = lambda * beta * walls;
                    // Inside, the loss is 0 and this is the plain leapfrog 2p − p_prev + λ²·∇²p;
                    // at a wall the loss term damps the difference in time.
                    next[at] = (2.0 * current[at] - (1.0 - loss) * previous[at] + lambda2 * laplacian) / (1.0 + loss);
                }
            }
            // After both swaps, current holds the new step, previous the old current, and next the
            // oldest buffer, to be overwritten.
            std::swap(previous, current);
            std::swap(current, next);
            for (size_t o = 0; o < place.listeners.size(); ++o)
                responses[o][static_cast<size_t>(k)] = current[node(place.listeners[o])];
        }
        // The mean pressure still drifts while the lossy edges move; what it
        // settles at, a constant, is no sound.
        for (std::vector<double>& response : responses) {
            // The mean of the second half is taken as where the pressure settles.
            const auto tail = response.begin() + static_cast<std::ptrdiff_t>(response.size() / 2);
            const double settled = std::accumulate(tail, response.end(), 0.0) / static_cast<double>(response.end() - tail);
            for (double& value : response)
                value -= settled;
        }
        return responses;
    }
};

// 12 × 0.04 m = 0.48 m is a wavelength at about 741 Hz, just above the 500 Hz band's edge at 707
// Hz; 0.02 m reaches about 1482 Hz, past the 1 kHz band's edge at 1414 Hz.
struct ReferenceCase {
    const char* name;
    int accuracy;
    double alpha;
    double spacing; // m: twelve grid points per wavelength at the highest band's upper edge
    std::vector<int> bands;
};

// T30 of a 4 m × 3 m room, the model against the finite-difference room.
void compareWithFiniteDifferences(const ReferenceCase& c)
{
    RoomRun run;
    run.sizeX = 4.0;
    run.sizeY = 3.0;
    run.cutoff = 2000.0;
    run.accuracy = c.accuracy;
    run.alpha.fill(c.alpha);
    // The grazing harmonics of strong walls ring longer than Eyring says.
    run.seconds = (c.alpha > 0.4 ? 2.6 : 1.6) * eyring(run, 250.0);
    const auto modal = bandTimes(run);
    // The grid uses the same β that the model derives from α.
    const FiniteDifferenceRoom grid{4.0, 3.0, c.spacing, wallabsorption::admittance(c.alpha)};
    const auto responses = grid.impulseResponses(placementFor(RoomShape::kRectangle), run.seconds);
    for (const int band : c.bands) {
        const double centre = WallAbsorption::kBandCentres[static_cast<size_t>(band)];
        // Measured at the grid's own sample rate, not the model's.
        const double reference = meanT30(responses, grid.sampleRate(), centre);
        std::printf("T30 finite differences, alpha %g, band %g Hz: %.4f (%s %.4f)\n", c.alpha, centre, reference,
                    c.name, modal[static_cast<size_t>(band)]);
        ASSERT_TRUE(std::isfinite(reference)) << c.alpha << ", " << centre;
        // The model's T30 must come within 5 % of the grid's.
        EXPECT_NEAR(modal[static_cast<size_t>(band)] / reference, 1.0, 0.05)
            << c.name << ", alpha " << c.alpha << ", band " << centre;
    }
}

TEST(WallAbsorptionReference, FirstOrderModelAgreesWithFiniteDifferences)
{
    // First order at α 0.1 and 0.3, checked in the 250 and 500 Hz bands on the coarser grid.
    for (const double alpha : {0.1, 0.3})
        compareWithFiniteDifferences({"first order", AbsorptionAccuracy::kFirstOrder, alpha, 0.04, {k250, k500}});
}

TEST(WallAbsorptionReference, ExactRectangleAgreesWithFiniteDifferences)
{
    // The exact decay at the stronger walls, 0.3 and 0.6, up to the 1 kHz band, on a grid twice as
    // fine.
    for (const double alpha : {0.3, 0.6})
        compareWithFiniteDifferences({"exact", AbsorptionAccuracy::kExact, alpha, 0.02, {k250, k500, k1000}});
}

// For weak walls the exact eigenvalue is the first-order one.
TEST(WallAbsorptionReference, ExactDecayStartsFromTheFirstOrder)
{
    SimulationModel model = absorbingModel(RoomShape::kRectangle, 4.0, 3.0);
    model.absorptionLeft.setUniform(0.01);
    model.absorptionRight.setUniform(0.02);
    model.absorptionTop.setUniform(0.005);
    model.absorptionBottom.setUniform(0.015);
    const double c = std::sqrt(kWave);
    for (const Orders& o : {Orders{0, 1}, Orders{1, 0}, Orders{2, 2}, Orders{3, 5}, Orders{7, 0}, Orders{6, 6}}) {
        Harmonic h;
        h.m = o.m;
        h.n = o.n;
        const wallabsorption::Decay exact = wallabsorption::exactRectangleDecay(model, h, 500.0);
        ASSERT_TRUE(exact.found) << o.m << ", " << o.n;
        // The exact σ must come within 2 % of minus half the first-order damping.
        const double firstOrder = -0.5 * wallabsorption::harmonicDamping(model, h, 500.0);
        EXPECT_NEAR(exact.sigma, firstOrder, 0.02 * std::fabs(firstOrder)) << o.m << ", " << o.n;
        // For (0, 1) the rigid ω is c·π/4 ≈ 279 rad/s, about 44.5 Hz.
        const double rigid = c * std::hypot(o.n * kFullPi / 4.0, o.m * kFullPi / 3.0);
        EXPECT_NEAR(exact.omega, rigid, 1e-3 * rigid) << o.m << ", " << o.n;
    }
    Harmonic constant;
    // A default-constructed Harmonic yields no decay.
    EXPECT_FALSE(wallabsorption::exactRectangleDecay(model, constant, 500.0).found);
}

TEST(WallAbsorptionRun, RigidAbsorptionIsTheRigidRoom)
{
    // α = 0 everywhere runs as rigid walls, whatever the reflection factors say.
    for (const int shape : {RoomShape::kRectangle, RoomShape::kTriangle, RoomShape::kCircle}) {
        RoomRun run;
        run.shape = shape;
        run.sizeX = run.sizeY = 3.0;
        run.radius = 1.5;
        run.cutoff = 2000.0;
        run.alpha.fill(0.0);
        run.seconds = 0.05;
        QuietEngine quiet;
        SimulationModel absorbing, rigid;
        configure(absorbing, run);
        configure(rigid, run);
        // Reflection factors on the absorbing model must have no effect; the rigid model runs the
        // reflection model with its default factors.
        absorbing.reflectionLeft = absorbing.reflectionTop = 0.4;
        rigid.wallModel = WallModel::kReflection;
        const auto a = impulseResponses(absorbing, run.seconds);
        const auto r = impulseResponses(rigid, run.seconds);
        ASSERT_EQ(a.size(), r.size());
        EXPECT_FALSE(absorbing.wallFeedback) << shape;
        double loudest = 0.0;
        for (size_t o = 0; o < a.size(); ++o) {
            ASSERT_EQ(a[o].size(), r[o].size());
            for (size_t k = 0; k < a[o].size(); ++k) {
                // The two runs must agree to within 1e-12 at every sample.
                ASSERT_NEAR(a[o][k], r[o][k], 1e-12) << "form " << shape << ", output " << o << ", sample " << k;
                loudest = std::max(loudest, std::fabs(r[o][k]));
            }
        }
        // Both runs must make sound, or two silent runs would match.
        EXPECT_GT(loudest, 0.0) << shape;
    }
}

TEST(WallAbsorptionRun, AbsorbingWallsNeverFeedBack)
{
    QuietEngine quiet;
    SimulationModel model;
    RoomRun run;
    run.sizeX = run.sizeY = 3.0;
    configure(model, run);
    // Reflection factors of 0.5 are set, yet the absorption model must not couple them back.
    model.reflectionLeft = model.reflectionRight = 0.5;
    ASSERT_EQ(prepareOn(model, 8, 8), 0);
    EXPECT_FALSE(model.wallFeedback);
    model.wallModel = WallModel::kReflection;
    // updateWallCoupling recomputes wallFeedback for the wall model now set.
    model.updateWallCoupling();
    EXPECT_TRUE(model.wallFeedback);
}

// The decays change during a run without touching the state, and the fast
// step goes on with the new coefficients as the straightforward one does.
TEST(WallAbsorptionRun, UpdatedDecaysKeepTheField)
{
    for (const int shape : {RoomShape::kRectangle, RoomShape::kCircle}) {
        QuietEngine quiet;
        RoomRun run;
        run.shape = shape;
        run.sizeX = run.sizeY = 3.0;
        run.radius = 1.5;
        run.alpha.fill(0.1);
        // live and oracle start at α 0.1 and are switched to 0.6; fresh is prepared at 0.6 from
        // the start and supplies the coefficients to expect.
        SimulationModel live, oracle, fresh;
        configure(live, run);
        configure(oracle, run);
        run.alpha.fill(0.6);
        configure(fresh, run);
        const int grid = shape == RoomShape::kCircle ? 2 : 8;
        ASSERT_EQ(prepareOn(live, grid, grid), 0);
        ASSERT_EQ(prepareOn(oracle, grid, grid), 0);
        ASSERT_EQ(prepareOn(fresh, grid, grid), 0);
        live.stepBlock(nullptr, nullptr, 200);
        oracle.stepBlock(nullptr, nullptr, 200);
        // A copy of the state, to show that updating the decays leaves it untouched.
        const std::vector<double> before = live.state;
        for (SimulationModel* m : {&live, &oracle}) {
            for (WallAbsorption* w : {&m->absorptionLeft, &m->absorptionRight, &m->absorptionTop,
                                      &m->absorptionBottom, &m->absorptionRim})
                w->setUniform(0.6);
            // Only the damping is recomputed; the coefficient vectors must then equal fresh's
            // exactly.
            m->updateWallDamping();
        }
        EXPECT_EQ(live.state, before) << shape;
        EXPECT_EQ(live.coefA1, fresh.coefA1) << shape;
        EXPECT_EQ(live.coefA2, fresh.coefA2) << shape;
        EXPECT_EQ(live.coefB, fresh.coefB) << shape;

        // oracle steps with the reference kernels and live with the default fast step, from
        // identical states and coefficients.
        oracle.referenceKernels = true;
        live.stepBlock(nullptr, nullptr, 100);
        oracle.stepBlock(nullptr, nullptr, 100);
        double scale = 0.0;
        for (const double v : oracle.state)
            scale = std::max(scale, std::fabs(v));
        // The field must still be nonzero, and the tolerance is taken relative to its largest
        // value.
        ASSERT_GT(scale, 0.0) << shape;
        for (size_t r = 0; r < oracle.state.size(); ++r)
            ASSERT_NEAR(live.state[r], oracle.state[r], 1e-9 * scale) << "form " << shape << ", resonator " << r;
    }
}

} // namespace
