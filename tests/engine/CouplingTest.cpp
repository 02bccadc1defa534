/*
 * Checks that prepare couples excitations and outputs to the harmonics as expected. It covers
 * point, area, circular and sourceless excitations on a rectangle, initial hits under both
 * discretizations and the triangle, pressure and velocity output weights on rectangles and
 * circles, and the per-ring layout of a circle's bank. Each test builds a small model, switches on
 * only the flags it needs through useExcitation, and calls prepareOn. It then compares
 * excitationWeights, outputWeights, state and previousState with cosines or Bessel functions
 * computed here with exact pi. Every expected value carries the factor harmonic.weight times
 * excitationScale.
 */
#include "BesselTables.h"
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace enginetest;

namespace {

// Full-precision pi, so that the reference cosines differ from the engine's only within
// modeTolerance.
constexpr double exactPi = std::numbers::pi;

// Clears every shape flag (point, circ, area) and every source flag (initial, file, impulse,
// generator), so the caller sets exactly the ones it tests; the index is not range-checked here.
Excitation& useExcitation(SimulationModel& model, int index)
{
    Excitation& e = model.excitations[static_cast<size_t>(index)];
    e.point = e.circ = e.area = false;
    e.initial = e.file = e.impulse = e.generator = false;
    return e;
}

// The engine takes n·pi/10 as n·0.314159265: its cosines may differ from the
// exact ones by up to 10·(n + m)·3.6e-10.
double modeTolerance(const Harmonic& h)
{
    // The bound 10·(n+m)·3.6e-10 = 3.6e-9·(n+m) stays below 4e-9·(n+m+1); the +1 keeps a positive
    // tolerance for (0, 0). Example: n=3, m=2 gives 2.4e-8.
    return 4e-9 * (h.n + h.m + 1);
}

// Mode value at a position in 0…10 units: n varies along x and m along y. Example: n=1 at x=5
// gives cos(pi/2)=0.
double cosineMode(const Harmonic& h, double x, double y)
{
    return std::cos(h.n * exactPi * x / 10.0) * std::cos(h.m * exactPi * y / 10.0);
}

// Four excitations: a centre point with an impulse, the whole room with a generator, a point whose
// only source is an initial hit, and a file source with no shape flag. Only the first two may get
// weights.
TEST(RectangleExcitationWeights, PointAreaAndSourcelessExcitations)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    model.excitationCount = 4;
    Excitation& centre = useExcitation(model, 0);
    centre.point = true;
    centre.impulse = true;
    centre.x = centre.y = 5.0;
    Excitation& area = useExcitation(model, 1);
    area.area = true;
    area.generator = true;
    Excitation& silent = useExcitation(model, 2); // a point without a source
    silent.point = true;
    silent.initial = true;
    Excitation& shapeless = useExcitation(model, 3); // a source without a shape
    shapeless.file = true;
    // prepareOn returns 0 on success and -100 when the grid cannot be built.
    ASSERT_EQ(prepareOn(model, 8, 8), 0);

    const double S = model.excitationScale;
    ASSERT_GT(S, 0.0);
    // Counts harmonics with an odd order, so the zero check below is known to have run more than
    // 10 times.
    int oddOrders = 0;
    for (int h = 0; h < model.harmonicCount; ++h) {
        const Harmonic& harmonic = model.harmonics[h];
        const double WS = harmonic.weight * S;
        // cos(n·pi/2)·cos(m·pi/2): 0 on odd orders, ±1 on even ones.
        EXPECT_NEAR(model.excitationWeights[0][h], cosineMode(harmonic, 5.0, 5.0) * WS, modeTolerance(harmonic) * WS);
        if ((harmonic.n & 1) || (harmonic.m & 1)) {
            ++oddOrders;
            // At odd orders the expected value is only rounding, so the weight's magnitude itself
            // must stay under the tolerance.
            EXPECT_LT(std::fabs(model.excitationWeights[0][h]), modeTolerance(harmonic) * WS);
        }
        // The whole room reaches only the constant harmonic.
        const double whole = model.sizeX * model.sizeY * WS;
        // Over the whole 1.0 m × 0.7 m room, cos(n·pi·x/sizeX) integrates to zero for any n ≥ 1.
        // Only (0, 0) keeps the area 0.7·weight·S; every other harmonic must stay below 1e-8 of
        // it.
        if (harmonic.m == 0 && harmonic.n == 0) {
            EXPECT_NEAR(model.excitationWeights[1][h], whole, 1e-12 * whole);
        } else {
            EXPECT_LT(std::fabs(model.excitationWeights[1][h]), 1e-8 * whole);
        }
        // The initial-only point and the shapeless file source both leave their rows exactly zero.
        EXPECT_EQ(model.excitationWeights[2][h], 0.0);
        EXPECT_EQ(model.excitationWeights[3][h], 0.0);
    }
    EXPECT_GT(oddOrders, 10);
}

// Mean of the profile times cos(q·x1) over the disc of radius rho, divided by
// the disc's profile integral: what a wave of wavenumber q sees of the area,
// relative to a constant field. Computed by quadrature in polar coordinates.
double discResponse(int type, double rho, double q)
{
    // Midpoint rule on a 300 × 300 polar grid; the factor r is the polar area element. Type 0 has
    // a flat profile, any other type 1 − r²/rho². The ratio cancels the profile's normalisation,
    // so q=0 returns 1.
    const int radial = 300, angular = 300;
    double weighted = 0.0, total = 0.0;
    for (int i = 0; i < radial; ++i) {
        const double r = (i + 0.5) * rho / radial;
        const double profile = type == 0 ? 1.0 : 1.0 - r * r / (rho * rho);
        for (int j = 0; j < angular; ++j) {
            const double theta = (j + 0.5) * 2.0 * exactPi / angular;
            weighted += profile * std::cos(q * r * std::cos(theta)) * r;
            total += profile * r;
        }
    }
    return weighted / total;
}

// A disc of radius 0.2 at (2.3, 3.7), flat and then paraboloid, must weigh each harmonic as its
// point mode times the constant-harmonic value times discResponse.
TEST(RectangleExcitationWeights, CircularAreaIsThePointTimesTheDiscResponse)
{
    for (int type : {0, 1}) {
        QuietEngine quiet;
        SimulationModel model;
        makeSmallRectangle(model);
        model.excitationCount = 1;
        Excitation& e = useExcitation(model, 0);
        e.circ = true;
        e.impulse = true;
        e.x = 2.3;
        e.y = 3.7;
        e.circType = type;
        e.circRadius = 0.2;
        ASSERT_EQ(prepareOn(model, 8, 8), 0);

        const double S = model.excitationScale;
        // findHarmonic returns -1 when (0, 0) was not chosen, and the assertion stops the case
        // then.
        const int constant = findHarmonic(model, 0, 0);
        ASSERT_GE(constant, 0);
        // The constant harmonic: 7·pi·rho for a disc, half that for a paraboloid.
        const double atZero = 7.0 * exactPi * e.circRadius / (type == 0 ? 1.0 : 2.0);
        // With rho=0.2: 7·pi·0.2 ≈ 4.398 for the flat disc, ≈ 2.199 for the paraboloid.
        const double constantWeight = atZero * model.harmonics[constant].weight * S;
        EXPECT_NEAR(model.excitationWeights[0][constant], constantWeight, 1e-10 * constantWeight);

        int checked = 0;
        for (int h = 0; h < model.harmonicCount; ++h) {
            const Harmonic& harmonic = model.harmonics[h];
            const double point = cosineMode(harmonic, e.x, e.y);
            // Only harmonics whose point value is at least 0.05 in magnitude are compared; checked
            // must reach more than 20.
            if (std::fabs(point) < 0.05)
                continue;
            // Wavenumber in 1/m from sizes in metres, so discResponse takes circRadius in metres.
            // Example: n=1, m=0 on the 1.0 m side gives q=pi.
            const double q = exactPi * std::hypot(harmonic.n / model.sizeX, harmonic.m / model.sizeY);
            const double expected = point * atZero * discResponse(type, e.circRadius, q) * harmonic.weight * S;
            EXPECT_NEAR(model.excitationWeights[0][h], expected, 2e-4 * atZero * S) << "type " << type << " (" << harmonic.m << ", " << harmonic.n << ")";
            ++checked;
        }
        EXPECT_GT(checked, 20);
    }
}

// Three cases: rectangle impulse-invariant, rectangle bilinear, and triangle impulse-invariant.
// Two identical initial point hits are compared with one initial area hit at the same place.
TEST(RectangleInitialHit, HitsAddUpAndAreaHitsReachOddOrdersOnly)
{
    struct Case {
        int shape;
        int discretization;
    };
    for (const Case c : {Case{1, 1}, Case{1, 2}, Case{3, 1}}) {
        QuietEngine quiet;
        SimulationModel model;
        makeSmallRectangle(model);
        model.shape = c.shape;
        model.discretization = c.discretization;
        model.excitationCount = 2;
        // Two identical hits at (1.7, 6.1), so every point-hit expectation is twice one hit's
        // value t.
        for (int i = 0; i < 2; ++i) {
            Excitation& e = useExcitation(model, i);
            e.point = true;
            e.initial = true;
            e.x = 1.7;
            e.y = 6.1;
        }
        ASSERT_EQ(prepareOn(model, 8, 8), 0);

        SimulationModel areaHit;
        makeSmallRectangle(areaHit);
        areaHit.shape = c.shape;
        areaHit.discretization = c.discretization;
        areaHit.excitationCount = 1;
        Excitation& e = useExcitation(areaHit, 0);
        e.area = true;
        e.initial = true;
        e.x = 1.7;
        e.y = 6.1;
        ASSERT_EQ(prepareOn(areaHit, 8, 8), 0);

        const double S = model.excitationScale;
        const double T = model.samplePeriod;
        for (int h = 0; h < model.harmonicCount; ++h) {
            const Harmonic& harmonic = model.harmonics[h];
            double mode = cosineMode(harmonic, 1.7, 6.1);
            if (c.shape == 3) // the symmetric mode of the triangle
                mode += std::cos(harmonic.n * exactPi * 6.1 / 10.0) * std::cos(harmonic.m * exactPi * 1.7 / 10.0);
            // t is one hit's coupling to harmonic h, the mode value times weight times S.
            const double t = mode * harmonic.weight * S;
            const double tolerance = 2.0 * modeTolerance(harmonic) * harmonic.weight * S;
            if (c.discretization == 1) {
                // Impulse-invariant case: previousState holds 2t, and state is that value one step
                // on, scaled by cos(omega·T).
                EXPECT_NEAR(model.previousState[h], 2.0 * t, tolerance);
                EXPECT_NEAR(model.state[h], 2.0 * std::cos(harmonic.omega * T) * t, tolerance);
                // The area hit reaches only harmonics with odd n and odd m, with state
                // sin(omega·T)·e^(sigma·T)·4/(pi²·n·m)·weight·S; for n=m=1 the factor 4/pi² ≈
                // 0.405. Its previousState stays zero.
                const bool oddOdd = (harmonic.n & 1) && (harmonic.m & 1);
                const double areaState = oddOdd ? std::sin(harmonic.omega * T) * std::exp(harmonic.sigma * T) * 4.0
                        / (exactPi * exactPi * harmonic.n * harmonic.m) * harmonic.weight * S
                                                : 0.0;
                EXPECT_NEAR(areaHit.state[h], areaState, tolerance);
                EXPECT_EQ(areaHit.previousState[h], 0.0);
            } else {
                // The bilinear bank starts from the point hit whatever the shape.
                const double a1 = model.coefA1[h], a2 = model.coefA2[h], gain = model.coefB[h];
                // Bilinear case: previousState is 2·a1·gain·t and state is 2·(a1²+a2−1)·gain·t.
                // The area hit's previousState is a1·gain·t with no odd-order factor.
                EXPECT_NEAR(model.previousState[h], 2.0 * a1 * gain * t, tolerance);
                EXPECT_NEAR(model.state[h], 2.0 * (a1 * a1 + a2 - 1.0) * gain * t, tolerance);
                EXPECT_NEAR(areaHit.previousState[h], a1 * gain * t, tolerance);
            }
        }
    }
}

// Output points: pressure is the drawn field at the point, the velocities are
// minus its derivatives in metres. The derivatives are checked against
// central differences of pressure outputs placed around the point.
struct OutputCase {
    // Used as the instantiated test's name suffix.
    const char* name;
    // 2 selects the circle; any other value builds a rectangle.
    int shape;
    double first;  // x, or radius for the circle (0 … 10)
    double second; // y, or angle
};

class OutputWeights : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputWeights, VelocitiesAreMinusTheGradientOfThePressure)
{
    const OutputCase c = GetParam();
    QuietEngine quiet;
    SimulationModel model;
    if (c.shape == 2)
        makeSmallCircle(model);
    else
        makeSmallRectangle(model);
    model.shape = c.shape;

    // Position in metres, and back to the model's units.
    const double scaleX = c.shape == 2 ? model.radius / 10.0 : model.sizeX / 10.0;
    const double scaleY = c.shape == 2 ? model.radius / 10.0 : model.sizeY / 10.0;
    // Position in metres. For a rectangle, x1 = first·sizeX/10, so 2.3 on 1.0 m gives 0.23 m. For
    // a circle it is polar, with radius first·radius/10.
    double x1, x2;
    if (c.shape == 2) {
        x1 = c.first * scaleX * std::cos(c.second);
        x2 = c.first * scaleY * std::sin(c.second);
    } else {
        x1 = c.first * scaleX;
        x2 = c.second * scaleY;
    }
    // Step in metres for the central differences.
    const double delta = 1e-5;
    // Outputs 0–2 read pressure and the two velocities at the point; outputs 3–6 read pressure at
    // ±delta along x1 and then x2.
    const double offsets[7][2] = {{0, 0}, {0, 0}, {0, 0}, {delta, 0}, {-delta, 0}, {0, delta}, {0, -delta}};
    const int physics[7] = {0, 1, 2, 0, 0, 0, 0};
    model.outputCount = 8;
    for (int o = 0; o < 7; ++o) {
        OutputPoint& out = model.outputs[o];
        out.physics = physics[o];
        const double p1 = x1 + offsets[o][0], p2 = x2 + offsets[o][1];
        if (c.shape == 2) {
            // Each shifted circle point is converted back to a radius in 0…10 units and an angle.
            out.radius = std::hypot(p1 / scaleX, p2 / scaleY);
            out.phase = std::atan2(p2, p1);
        } else {
            out.x = p1 / scaleX;
            out.y = p2 / scaleY;
        }
    }
    model.outputs[7].physics = 3; // no such variable
    ASSERT_EQ(prepareOn(model, 6, 6), 0);

    const int N = model.harmonicCount;
    const int start = model.resonatorCount() - N; // outputs read the last block
    ASSERT_GT(N, 10);
    int velocityOrders = 0;
    for (int h = 0; h < N; ++h) {
        const Harmonic& harmonic = model.harmonics[h];
        // Weight of output o for harmonic h inside the last block.
        const auto w = [&](int o) { return model.outputWeights[o][start + h]; };
        if (c.shape == 2) {
            // The circle's pressure weight is J_m(k·first)·cos(m·angle), with k from the table
            // divided by 10 so that the radius stays in 0…10 units.
            const double k = besselZeros[harmonic.m][harmonic.n] / 10.0;
            EXPECT_NEAR(w(0), std::cyl_bessel_j(harmonic.m, k * c.first) * std::cos(harmonic.m * c.second), 1e-12);
        } else {
            // Each nonzero order doubles the weight: (0,0)→1, (1,0)→2, (2,3)→4; the tolerance
            // scales with it.
            const double f = (harmonic.n ? 2.0 : 1.0) * (harmonic.m ? 2.0 : 1.0);
            EXPECT_NEAR(w(0), f * cosineMode(harmonic, c.first, c.second), f * modeTolerance(harmonic));
            // With no variation along x (n=0), the x velocity weight must be exactly zero;
            // likewise y when m=0.
            if (harmonic.n == 0) {
                EXPECT_EQ(w(1), 0.0);
            }
            if (harmonic.m == 0) {
                EXPECT_EQ(w(2), 0.0);
            }
        }
        // Absolute tolerance 1e-4 for small velocities, growing with their size for large ones.
        const double scale = 1.0 + std::fabs(w(1)) + std::fabs(w(2));
        // Minus the central difference (p(x+delta) − p(x−delta))/(2·delta).
        EXPECT_NEAR(w(1), -(w(3) - w(4)) / (2.0 * delta), 1e-4 * scale) << c.name << " (" << harmonic.m << ", " << harmonic.n << ")";
        EXPECT_NEAR(w(2), -(w(5) - w(6)) / (2.0 * delta), 1e-4 * scale) << c.name << " (" << harmonic.m << ", " << harmonic.n << ")";
        EXPECT_EQ(w(7), 0.0);
        // Requires more than 5 clearly nonzero x velocities, so the gradient checks are not all
        // met by zeros.
        velocityOrders += std::fabs(w(1)) > 1e-3 ? 1 : 0;
    }
    EXPECT_GT(velocityOrders, 5);
    // Nothing outside the output block is read.
    for (int r = 0; r < start; ++r)
        ASSERT_EQ(model.outputWeights[0][r], 0.0);
}

// Positions include a corner, near the centre and near the wall, with negative angles allowed;
// each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Positions, OutputWeights,
                         ::testing::Values(OutputCase{"rectangle", 1, 2.3, 6.8}, OutputCase{"rectangleCorner", 1, 0.4, 9.5},
                                           OutputCase{"circle", 2, 6.1, 0.7}, OutputCase{"circleNearCentre", 2, 0.5, 2.0},
                                           OutputCase{"circleNearWall", 2, 9.7, -2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The area excitation has no source and no hit. The initial hit sits at radius 4, phase 0.3, and
// the generator at radius 7, phase −1.1. One output adds the extra block.
TEST(CircleCoupling, EveryRingCarriesTheRingFreeValueTimesItsBesselFactor)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallCircle(model);
    model.excitationCount = 3;
    Excitation& area = useExcitation(model, 0); // no source, no initial hit
    area.area = true;
    Excitation& hit = useExcitation(model, 1);
    hit.initial = true;
    hit.radius = 4.0;
    hit.phase = 0.3;
    Excitation& driven = useExcitation(model, 2); // shape flags do not matter
    driven.generator = true;
    driven.radius = 7.0;
    driven.phase = -1.1;
    model.outputCount = 1;
    model.outputs[0].radius = 3.0;
    const int rings = 5;
    // A 4 × 4 grid gives the five rings the bank is laid out on.
    ASSERT_EQ(prepareOn(model, rings - 1, rings - 1), 0);
    const int N = model.harmonicCount;
    ASSERT_GT(N, 10);
    // The rings, then the block the outputs read.
    ASSERT_EQ(model.resonatorCount(), N * (rings + 1));

    const double S = model.excitationScale;
    const double T = model.samplePeriod;
    for (int p = 0; p <= rings; ++p) {
        // Ring radii 0, 2.5, 5, 7.5 and 10; the output block (p = rings) ignores rho and uses a
        // factor of 1.
        const double rho = 10.0 * p / (rings - 1);
        int nonZero = 0;
        for (int h = 0; h < N; ++h) {
            const Harmonic& harmonic = model.harmonics[h];
            const double k = besselZeros[harmonic.m][harmonic.n] / 10.0;
            const double ring = p < rings ? std::cyl_bessel_j(harmonic.m, k * rho) : 1.0;
            // One-step response of a resonator to unit coupling, scaled by weight and S.
            const double onset = std::exp(harmonic.sigma * T) * std::sin(harmonic.omega * T) * harmonic.weight * S;
            const auto at = [&](const Excitation& e) {
                return std::cyl_bessel_j(harmonic.m, k * e.radius) * std::cos(harmonic.m * e.phase);
            };
            const int r = p * N + h;
            // The 1e-300 keeps the bound positive when the onset is zero.
            const double tolerance = 1e-10 * std::fabs(onset) + 1e-300;
            // Expected state is onset·ring times (1 plus the hit's mode value).
            EXPECT_NEAR(model.state[r], onset * ring * (1.0 + at(hit)), tolerance) << "ring " << p << " harmonic " << h;
            EXPECT_EQ(model.previousState[r], 0.0);
            // The sourceless area's row and the hit's row carry nothing; only the generator's row
            // 2 does.
            EXPECT_EQ(model.excitationWeights[0][r], 0.0);
            EXPECT_EQ(model.excitationWeights[1][r], 0.0);
            EXPECT_NEAR(model.excitationWeights[2][r], onset * ring * at(driven), tolerance);
            // Every ring shares the harmonic's a1 = 2·e^(sigma·T)·cos(omega·T).
            EXPECT_NEAR(model.coefA1[r], 2.0 * std::exp(harmonic.sigma * T) * std::cos(harmonic.omega * T), 1e-12);
            // Each ring must have at least one state above 1e-6 of its onset.
            nonZero += std::fabs(model.state[r]) > 1e-6 * std::fabs(onset) ? 1 : 0;
        }
        EXPECT_GT(nonZero, 0) << "ring " << p;
    }

    // The same bank without outputs has no extra block.
    SimulationModel silent;
    // With outputCount left at 0, the bank has exactly harmonicCount·rings resonators.
    makeSmallCircle(silent);
    ASSERT_EQ(prepareOn(silent, rings - 1, rings - 1), 0);
    EXPECT_EQ(silent.resonatorCount(), silent.harmonicCount * rings);
}

} // namespace
