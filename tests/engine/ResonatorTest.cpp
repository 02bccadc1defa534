/*
 * Checks the modal resonator bank of SimulationModel, where each harmonic is a two-pole recursion
 * y_k = a1·y_{k-1} + a2·y_{k-2} plus input. freeResponse and poleOf give each harmonic's expected
 * values in closed form, and the bank's states are compared with them after free oscillation,
 * after an impulse and after wall changes. modalEnergy and plain sums of squares measure how much
 * energy is left: rigid rooms keep it and absorbing walls drain it. Other tests check that wall
 * coefficients recomputed during a run match a fresh preparation, that a half-turned room gives
 * the mirrored field, the energy line printed every hundred steps, and models with no harmonics or
 * no bank.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// Free response of y_k = 2·r·cos(theta)·y_{k-1} − r²·y_{k-2} from y_0 and
// y_{-1}, in closed form.
double freeResponse(double y0, double yMinus1, double r, double theta, int k)
{
    // sin((k+1)·theta)/sin(theta), continued to k+1 at theta = 0.
    const auto ratio = [theta](int j) {
        // sin(j·theta)/sin(theta) tends to j as theta goes to 0, so below 1e-12 the limit is
        // returned and the division is avoided; for example theta = 0, j = 3 gives 3.
        return std::fabs(std::sin(theta)) < 1e-12 ? static_cast<double>(j) : std::sin(j * theta) / std::sin(theta);
    };
    // Check at k = 0: ratio(1) = 1 and ratio(0) = 0, so this returns y0. At r = 1, theta = pi/2,
    // y0 = 1, y_{-1} = 0 and k = 1, ratio(2) = sin(pi) = 0, which matches 2·cos(pi/2)·1 − 0 = 0.
    return std::pow(r, k) * (y0 * ratio(k + 1) - r * yMinus1 * ratio(k));
}

// Pole of a harmonic under the discretisation: radius and angle per step.
struct Pole {
    double radius;
    double angle;
};

// Discretisation 1 maps s = sigma + i·omega to the radius exp(sigma·T) and the angle omega·T. Any
// other value uses the bilinear map below, which bends the angle: with sigma = 0 and omega·T = 2,
// z = (1+i)/(1−i) = i, so the angle is pi/2 instead of 2.
Pole poleOf(const Harmonic& h, double T, int discretization)
{
    if (discretization == 1)
        return {std::exp(h.sigma * T), h.omega * T};
    // Bilinear map of s = sigma + i·omega.
    const std::complex<double> s(h.sigma, h.omega);
    const std::complex<double> z = (1.0 + s * T / 2.0) / (1.0 - s * T / 2.0);
    return {std::abs(z), std::arg(z)};
}

struct FreeCase {
    const char* name;
    int discretization;
    bool damped;
};

class FreeOscillation : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreeOscillation, EveryHarmonicFollowsItsClosedForm)
{
    // The bank is started on the sequence z_j = r^j·cos(j·angle). That sequence satisfies the
    // recursion with a1 = 2r·cos(angle) and a2 = −r², so every harmonic must follow it exactly
    // with no input.
    const FreeCase c = GetParam();
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    model.discretization = c.discretization;
    model.damping1Active = c.damped;
    model.damping1 = 30.0;
    // One excitation in use, not delivering: its values must not enter.
    model.excitationCount = 1;
    ASSERT_EQ(prepareOn(model, 8, 8), 0);
    ASSERT_GT(model.harmonicCount, 20);

    const double T = model.samplePeriod;
    const int N = model.harmonicCount;
    std::vector<Pole> poles;
    for (int h = 0; h < N; ++h) {
        const Harmonic& harmonic = model.harmonics[h];
        poles.push_back(poleOf(harmonic, T, c.discretization));
        // The recursion's coefficients are those of the pole pair.
        EXPECT_NEAR(model.coefA1[h], 2.0 * poles[h].radius * std::cos(poles[h].angle), 1e-12);
        EXPECT_NEAR(model.coefA2[h], -poles[h].radius * poles[h].radius, 1e-12);
        if (!c.damped) {
            // Without damping1 the test expects every pole on the unit circle, so r² must be 1
            // within 1e-15. With damping1 = 30 every pole must lie inside it.
            EXPECT_NEAR(std::fabs(model.coefA2[h]), 1.0, 1e-15);
        } else {
            EXPECT_LT(std::fabs(model.coefA2[h]), 1.0);
        }
        // Start: y_{-1} = 1, y_0 = r·cos(angle), the sampled damped cosine.
        model.previousState[h] = 1.0;
        model.state[h] = poles[h].radius * std::cos(poles[h].angle);
    }

    // Handed to the one excitation that does not deliver: if 123 entered, the states would leave
    // the closed form by far more than 1e-9.
    const double ignored = 123.0;
    // States are compared every 50th step, 12 checkpoints in 600 steps.
    for (int k = 1; k <= 600; ++k) {
        model.step(&ignored);
        if (k % 50 != 0)
            continue;
        for (int h = 0; h < N; ++h) {
            // previousState holds z_0 and state holds z_1, so after k steps state holds z_{k+1}.
            const double expected = std::pow(poles[h].radius, k + 1) * std::cos((k + 1) * poles[h].angle);
            ASSERT_NEAR(model.state[h], expected, 1e-9) << c.name << " harmonic " << h << " step " << k;
        }
    }
    // With no excitation delivering, the model must never mark an excitation as active.
    EXPECT_FALSE(model.excitationActive);
    EXPECT_EQ(model.sampleCounter, 600);
}

INSTANTIATE_TEST_SUITE_P(Discretizations, FreeOscillation,
                         ::testing::Values(FreeCase{"impulse-invariant", 1, false},
                                           FreeCase{"impulse-invariant damped", 1, true},
                                           FreeCase{"bilinear", 2, false}, FreeCase{"bilinear damped", 2, true}),
                         [](const auto& info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // "impulse-invariant damped" becomes "impulse_invariant_damped".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A unit impulse through an excitation weight: the impulse-invariant bank
// adds half at once and half through the next update, the bilinear one adds
// all of it and its numerator takes it out again two steps later.
TEST(ResonatorInput, ImpulseEntersByTheRuleOfEachDiscretisation)
{
    for (int discretization : {1, 2}) {
        QuietEngine quiet;
        SimulationModel model;
        makeSmallRectangle(model);
        model.discretization = discretization;
        model.damping1Active = true;
        model.damping1 = 20.0;
        model.excitationCount = 2;
        ASSERT_EQ(prepareOn(model, 8, 8), 0);
        const int h0 = findHarmonic(model, 1, 2);
        ASSERT_GE(h0, 0);
        const int N = model.harmonicCount;
        // With all weights zeroed except one entry per excitation, only that harmonic takes input,
        // and the closing loop can demand an exact 0.0 from every other one.
        for (int e = 0; e < 2; ++e)
            std::fill(model.excitationWeights[e].begin(), model.excitationWeights[e].end(), 0.0);
        // Only the second excitation reports delivery, yet both values count.
        model.excitationWeights[0][h0] = 0.25;
        model.excitationWeights[1][h0] = 0.5;
        model.excitations[0].deliveryFlags = 0;
        model.excitations[1].deliveryFlags = Excitation::DeliveringImpulse;
        const double first[2] = {2.0, 1.0}; // 0.25·2 + 0.5·1 = 1
        model.step(first);
        EXPECT_TRUE(model.excitationActive);
        // From here on no excitation delivers, so the inputs of 7.0 below must not enter.
        model.excitations[1].deliveryFlags = 0;

        const Pole pole = poleOf(model.harmonics[h0], model.samplePeriod, discretization);
        // Impulse response from y_0 = 1 and y_{-1} = 0, taken as zero before the impulse, so
        // g(k−2) drops out for k < 2.
        const auto g = [&](int k) { return k < 0 ? 0.0 : freeResponse(1.0, 0.0, pole.radius, pole.angle, k); };
        // After the first step the impulse-invariant bank holds half of the unit input and the
        // bilinear bank holds all of it.
        EXPECT_NEAR(model.state[h0], discretization == 1 ? 0.5 : 1.0, 1e-15);

        const double later[2] = {7.0, 7.0};
        for (int k = 1; k <= 300; ++k) {
            model.step(later);
            EXPECT_FALSE(model.excitationActive);
            double expected;
            if (discretization == 1)
                expected = std::pow(pole.radius, k) * std::cos(k * pole.angle);
            else
                expected = g(k) - g(k - 2);
            ASSERT_NEAR(model.state[h0], expected, 1e-9) << "discretization " << discretization << " step " << k;
        }
        for (int h = 0; h < N; ++h) {
            if (h != h0) {
                ASSERT_EQ(model.state[h], 0.0) << "harmonic " << h;
            }
        }
    }
}

// Sum over the harmonics of the quantity each free resonator keeps
// constant: (y_k² + y_{k-1}² − 2·cos(theta)·y_k·y_{k-1}) / sin²(theta).
double modalEnergy(const SimulationModel& model)
{
    // Harmonics with sin(theta) below 1e-6, such as one with omega = 0, are skipped; the quotient
    // would divide by almost zero.
    double energy = 0.0;
    for (int h = 0; h < model.harmonicCount; ++h) {
        const double theta = model.harmonics[h].omega * model.samplePeriod;
        if (std::sin(theta) < 1e-6)
            continue;
        const double y = model.state[h];
        const double p = model.previousState[h];
        // The recursion with r = 1 keeps this quantity fixed. At theta = pi/2, y = 1 and p = 0 it
        // gives 1, and one step later, with y = 0 and p = 1, it gives 1 again.
        energy += (y * y + p * p - 2.0 * std::cos(theta) * y * p) / (std::sin(theta) * std::sin(theta));
    }
    return energy;
}

void hitAt(SimulationModel& model, double x, double y)
{
    // Leaves exactly one excitation, a point marked initial and not impulse, at (x, y). The energy
    // checks below expect preparation to give the bank a nonzero state from it.
    model.excitationCount = 1;
    Excitation& e = model.excitations[0];
    e.point = true;
    e.circ = false;
    e.area = false;
    e.initial = true;
    e.impulse = false;
    e.x = x;
    e.y = y;
}

TEST(ResonatorWalls, AbsorbingWallSwitchesFeedbackOnAndOff)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    hitAt(model, 2.0, 3.0);
    model.reflectionLeft = 0.5;
    ASSERT_EQ(prepareOn(model, 8, 8), 0);
    EXPECT_TRUE(model.wallFeedback);
    int largestN = 0, largestM = 0;
    for (int h = 0; h < model.harmonicCount; ++h) {
        largestN = std::max(largestN, model.harmonics[h].n);
        largestM = std::max(largestM, model.harmonics[h].m);
    }
    // Orders run from 0 to the largest n or m. For a largest n of 5 there are 6 orders, and each
    // left coefficient is −0.5/6.
    EXPECT_EQ(model.wallOrdersX, largestN + 1);
    EXPECT_EQ(model.wallOrdersY, largestM + 1);
    EXPECT_DOUBLE_EQ(model.wallCoefLeft[0], -0.5 / (largestN + 1));
    EXPECT_DOUBLE_EQ(model.wallCoefLeft[largestM], -0.5 / (largestN + 1));
    // Left coefficients are set only up to the largest m and are zero beyond it. The walls left at
    // their defaults contribute zeros, as the rigid model's lack of feedback shows.
    EXPECT_EQ(model.wallCoefLeft[largestM + 1], 0.0);
    EXPECT_EQ(model.wallCoefRight[0], 0.0);
    EXPECT_EQ(model.wallCoefTop[0], 0.0);

    SimulationModel rigid;
    makeSmallRectangle(rigid);
    hitAt(rigid, 2.0, 3.0);
    ASSERT_EQ(prepareOn(rigid, 8, 8), 0);
    EXPECT_FALSE(rigid.wallFeedback);

    const double start = modalEnergy(model);
    ASSERT_GT(start, 0.0);
    for (int k = 0; k < 400; ++k) {
        model.step(nullptr);
        rigid.step(nullptr);
    }
    // The rigid room keeps its energy; the absorbing wall drains it.
    EXPECT_NEAR(modalEnergy(rigid), start, 1e-9 * start);
    // The absorbing wall must have removed more than a tenth of the starting energy.
    EXPECT_LT(modalEnergy(model), 0.9 * start);

    // Back to a rigid wall during the run: the step after the change still
    // carries the second half of the last wall input, then every harmonic
    // oscillates freely again.
    model.reflectionLeft = 1.0;
    model.computeWallCouplingImpulseInvariant();
    EXPECT_FALSE(model.wallFeedback);
    model.step(nullptr);
    const int N = model.harmonicCount;
    for (int h = 0; h < N; ++h)
        ASSERT_EQ(model.input[h], 0.0);
    // The state just after the switch is taken as y_0 and y_{-1} for the closed form of every
    // later step.
    std::vector<double> y0(model.state), yMinus1(model.previousState);
    const double settled = modalEnergy(model);
    for (int k = 1; k <= 200; ++k) {
        model.step(nullptr);
        if (k % 40 != 0)
            continue;
        for (int h = 0; h < N; ++h) {
            const Pole pole = poleOf(model.harmonics[h], model.samplePeriod, 1);
            ASSERT_NEAR(model.state[h], freeResponse(y0[h], yMinus1[h], pole.radius, pole.angle, k), 1e-9)
                << "harmonic " << h << " step " << k;
        }
    }
    // With feedback off, modalEnergy is constant again from the settled value on.
    EXPECT_NEAR(modalEnergy(model), settled, 1e-9 * settled);
}

TEST(ResonatorWalls, BilinearAbsorbingWallsDrainEnergyAndUseMagnitudes)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    model.discretization = 2;
    hitAt(model, 2.0, 3.0);
    model.reflectionTop = -0.5;
    ASSERT_EQ(prepareOn(model, 8, 8), 0);
    EXPECT_TRUE(model.wallFeedback);
    // Kept to show that flipping the sign of the factor leaves every coefficient unchanged.
    const std::vector<double> negative(model.wallCoefTop);
    EXPECT_LT(negative[0], 0.0);
    // Only the magnitude of the reflection factor counts in this coupling.
    model.reflectionTop = 0.5;
    model.computeWallCouplingBilinear();
    EXPECT_EQ(model.wallCoefTop, negative);
    // Each coefficient divides by 6·X·(2·adjust·number of harmonics of that order).
    for (int n : {0, 3}) {
        int harmonicsOfOrder = 0;
        for (int h = 0; h < model.harmonicCount; ++h)
            harmonicsOfOrder += model.harmonics[h].n == n ? 1 : 0;
        ASSERT_GT(harmonicsOfOrder, 0);
        // For example, 4 harmonics of order n and 6 orders in x give −0.5/(6·4·6) = −0.5/144.
        EXPECT_DOUBLE_EQ(model.wallCoefTop[n], -0.5 / (6.0 * harmonicsOfOrder * model.wallOrdersX));
    }
    EXPECT_EQ(model.wallCoefLeft[0], 0.0);

    SimulationModel rigid;
    makeSmallRectangle(rigid);
    rigid.discretization = 2;
    hitAt(rigid, 2.0, 3.0);
    ASSERT_EQ(prepareOn(rigid, 8, 8), 0);
    EXPECT_FALSE(rigid.wallFeedback);
    for (int k = 0; k < 2000; ++k) {
        model.step(nullptr);
        rigid.step(nullptr);
    }
    double absorbed = 0.0, kept = 0.0;
    for (int h = 0; h < model.harmonicCount; ++h) {
        absorbed += model.state[h] * model.state[h] + model.previousState[h] * model.previousState[h];
        kept += rigid.state[h] * rigid.state[h] + rigid.previousState[h] * rigid.previousState[h];
    }
    // A blow-up would give inf or NaN, and the comparison below would not reveal it.
    EXPECT_TRUE(std::isfinite(absorbed));
    EXPECT_LT(absorbed, kept);

    model.reflectionTop = 1.0;
    model.computeWallCouplingBilinear();
    EXPECT_FALSE(model.wallFeedback);
}

// Turning the room by half a turn swaps the walls left/right and top/bottom
// and maps mode (m, n) onto (-1)^(m+n) times itself: the wall coupling must
// treat opposite walls alike.
// New reflection factors during a run: the coupling recomputed in place
// equals the one a preparation with those factors makes, so from the same
// bank state both runs go on alike. The state itself differs from a run that
// had the new factors from the start, so that is not compared.
TEST(ResonatorWalls, UpdatedCouplingContinuesAsARunPreparedWithTheNewFactors)
{
    const struct {
        const char* name;
        int shape;
        int discretization;
        double before; // left wall; the bottom wall inverts when not rigid
        double after;
        int steps;     // before and after the change
    } cases[] = {
        {"rectangle: rigid to absorbing", RoomShape::kRectangle, Discretization::kImpulseInvariant, 1.0, 0.5, 150},
        {"rectangle: absorbing to rigid", RoomShape::kRectangle, Discretization::kImpulseInvariant, 0.4, 1.0, 150},
        {"bilinear rectangle: rigid to absorbing", RoomShape::kRectangle, Discretization::kBilinear, 1.0, 0.6, 150},
        {"bilinear rectangle: absorbing to more absorbing", RoomShape::kRectangle, Discretization::kBilinear, 0.8, 0.3, 150},
        {"triangle: rigid to absorbing", RoomShape::kTriangle, Discretization::kImpulseInvariant, 1.0, 0.5, 150},
        // Its coefficients stay impulse-invariant under the bilinear update,
        // where absorbing walls make the field grow: a short run only.
        {"triangle with the bilinear update", RoomShape::kTriangle, Discretization::kBilinear, 1.0, 0.9, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuietEngine quiet;
        const auto build = [&c](SimulationModel& model, double reflection) {
            makeSmallRectangle(model);
            model.shape = c.shape;
            // The triangle cases use a square with both sides equal to sizeX.
            model.sizeY = c.shape == RoomShape::kTriangle ? model.sizeX : model.sizeY;
            model.discretization = c.discretization;
            hitAt(model, 2.0, 3.0);
            model.reflectionLeft = reflection;
            // An absorbing bottom wall gets the negated factor, for example 0.5 gives −0.5; a
            // rigid one stays 1.0.
            model.reflectionBottom = reflection < 1.0 ? -reflection : 1.0;
            model.setThreadCount(1);
            return prepareOn(model, 8, 8);
        };
        SimulationModel running;
        ASSERT_EQ(build(running, c.before), 0);
        for (int k = 0; k < c.steps; ++k)
            running.step(nullptr);
        running.reflectionLeft = c.after;
        running.reflectionBottom = c.after < 1.0 ? -c.after : 1.0;
        running.updateWallCoupling();

        SimulationModel fresh;
        ASSERT_EQ(build(fresh, c.after), 0);
        // Feedback must be on exactly when the new left factor is below 1.
        EXPECT_EQ(running.wallFeedback, c.after < 1.0);
        EXPECT_EQ(running.wallFeedback, fresh.wallFeedback);
        EXPECT_EQ(running.wallOrdersX, fresh.wallOrdersX);
        EXPECT_EQ(running.wallOrdersY, fresh.wallOrdersY);
        EXPECT_EQ(running.wallCoefLeft, fresh.wallCoefLeft);
        EXPECT_EQ(running.wallCoefRight, fresh.wallCoefRight);
        EXPECT_EQ(running.wallCoefTop, fresh.wallCoefTop);
        EXPECT_EQ(running.wallCoefBottom, fresh.wallCoefBottom);

        // Both models continue from the same state and inputs, so any difference in the states
        // afterwards can only come from the coupling.
        fresh.state = running.state;
        fresh.previousState = running.previousState;
        fresh.input = running.input;
        fresh.previousInput = running.previousInput;
        fresh.sampleCounter = running.sampleCounter;
        for (int k = 0; k < c.steps; ++k) {
            running.step(nullptr);
            fresh.step(nullptr);
        }
        EXPECT_GT(modalEnergy(running), 0.0);
        EXPECT_TRUE(std::isfinite(modalEnergy(running)));
        // States are compared exactly, not within a tolerance: the in-place update must give the
        // same numbers as a fresh preparation.
        EXPECT_EQ(running.state, fresh.state);
    }
}

// A circle has no walls, and a model not yet prepared has no wall arrays:
// the update leaves both as they are.
TEST(ResonatorWalls, UpdateWithoutWallsChangesNothing)
{
    QuietEngine quiet;
    SimulationModel unprepared;
    unprepared.reflectionLeft = 0.5;
    // The unprepared model has no wall arrays, so the update must keep them empty and feedback
    // off.
    unprepared.updateWallCoupling();
    EXPECT_FALSE(unprepared.wallFeedback);
    EXPECT_TRUE(unprepared.wallCoefLeft.empty());

    SimulationModel circle;
    makeSmallCircle(circle);
    circle.excitationCount = 1;
    circle.excitations[0].initial = true;
    circle.excitations[0].radius = 4.0;
    ASSERT_EQ(prepareOn(circle, 4, 4), 0);
    // The copy is prepared again by itself and serves as the reference that never sees a wall
    // change.
    SimulationModel untouched(circle);
    ASSERT_EQ(prepareOn(untouched, 4, 4), 0);
    for (int k = 0; k < 50; ++k) {
        circle.step(nullptr);
        untouched.step(nullptr);
    }
    circle.reflectionLeft = 0.2;
    circle.updateWallCoupling();
    EXPECT_FALSE(circle.wallFeedback);
    EXPECT_TRUE(circle.wallCoefLeft.empty());
    for (int k = 0; k < 50; ++k) {
        circle.step(nullptr);
        untouched.step(nullptr);
    }
    // Exact equality: the update on the circle must not touch its stepping in any way.
    EXPECT_EQ(circle.state, untouched.state);
}

TEST(ResonatorWalls, HalfTurnedRoomGivesTheTurnedField)
{
    struct Walls {
        double left, right, top, bottom;
    };
    // In the first three cases only the left or top wall absorbs; in the last all four walls
    // absorb by different amounts.
    const Walls cases[] = {{0.5, 1.0, 1.0, 1.0}, {1.0, 1.0, 0.2, 1.0}, {0.3, 1.0, 0.6, 1.0}, {0.9, 0.1, 0.4, 0.7}};
    for (int discretization : {1, 2}) {
        for (const Walls& w : cases) {
            QuietEngine quiet;
            SimulationModel model, turned;
            for (SimulationModel* m : {&model, &turned}) {
                makeSmallRectangle(*m);
                m->discretization = discretization;
            }
            hitAt(model, 2.0, 3.0);
            // The turned room is hit at the image of (2, 3) under the half turn, and its walls are
            // swapped below.
            hitAt(turned, 8.0, 7.0);
            model.reflectionLeft = w.left;
            model.reflectionRight = w.right;
            model.reflectionTop = w.top;
            model.reflectionBottom = w.bottom;
            turned.reflectionLeft = w.right;
            turned.reflectionRight = w.left;
            turned.reflectionTop = w.bottom;
            turned.reflectionBottom = w.top;
            ASSERT_EQ(prepareOn(model, 8, 8), 0);
            ASSERT_EQ(prepareOn(turned, 8, 8), 0);
            ASSERT_TRUE(model.wallFeedback);
            double change = 0.0, scale = 0.0;
            for (int k = 0; k < 300; ++k) {
                model.step(nullptr);
                turned.step(nullptr);
            }
            // A rigid reference with the same hit, to prove the walls changed the field.
            SimulationModel rigid;
            makeSmallRectangle(rigid);
            rigid.discretization = discretization;
            hitAt(rigid, 2.0, 3.0);
            ASSERT_EQ(prepareOn(rigid, 8, 8), 0);
            for (int k = 0; k < 300; ++k)
                rigid.step(nullptr);
            for (int h = 0; h < model.harmonicCount; ++h) {
                const Harmonic& harmonic = model.harmonics[h];
                // (−1)^(m+n): for example mode (1, 2) flips sign and mode (1, 1) keeps it.
                const double sign = ((harmonic.m + harmonic.n) & 1) ? -1.0 : 1.0;
                // The tolerance grows with the size of the state, so large states are held to a
                // relative error near 1e-9.
                ASSERT_NEAR(turned.state[h], sign * model.state[h], 1e-9 * (1.0 + std::fabs(model.state[h])))
                    << "discretization " << discretization << " walls " << w.left << " " << w.right << " " << w.top
                    << " " << w.bottom << " harmonic (" << harmonic.m << ", " << harmonic.n << ")";
                change += std::fabs(model.state[h] - rigid.state[h]);
                scale += std::fabs(rigid.state[h]);
            }
            // The walls did act.
            EXPECT_GT(change, 1e-3 * scale);
        }
    }
}

TEST(ResonatorDiagnostics, RemainingEnergyIsReportedEveryHundredSteps)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    hitAt(model, 2.0, 3.0);
    model.damping1Active = true;
    model.damping1 = 40.0;
    ASSERT_EQ(prepareOn(model, 8, 8), 0);
    quiet.diagnostics.text.clear();

    std::string expected;
    for (int k = 0; k < 250; ++k) {
        // A line is expected before steps 0, 100 and 200, from the state as it stands before that
        // step.
        if (k % 100 == 0) {
            double energy = 0.0;
            for (int h = 0; h < model.harmonicCount; ++h)
                energy += model.state[h] * model.state[h] + model.previousState[h] * model.previousState[h];
            char line[64];
            std::snprintf(line, sizeof line, "Restenergie E%d = %lf\n", k, energy * 1000.0);
            expected += line;
        }
        model.step(nullptr);
    }
    EXPECT_EQ(quiet.diagnostics.text, expected);
    // The report must begin with the line for step 0.
    EXPECT_EQ(quiet.diagnostics.text.rfind("Restenergie E0 = ", 0), 0u);
}

TEST(ResonatorEdgeCases, ModelsWithoutHarmonicsOrBankStillCountSteps)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    // With a cutoff of 0 preparation yields no harmonics at all, and the steps below must still
    // run and be counted.
    model.cutoffFrequency = 0.0; // not even the constant harmonic
    model.excitationCount = 1;
    model.outputCount = 1;
    model.reflectionLeft = 0.0;
    ASSERT_EQ(prepareOn(model, 4, 4), 0);
    EXPECT_EQ(model.harmonicCount, 0);
    model.excitations[0].deliveryFlags = Excitation::DeliveringImpulse;
    const double value = 1.0;
    for (int k = 0; k < 150; ++k)
        model.step(&value);
    EXPECT_EQ(model.sampleCounter, 150);
    // With no harmonics the energy at step 100 prints as zero.
    EXPECT_NE(quiet.diagnostics.text.find("Restenergie E100 = 0.000000\n"), std::string::npos);

    // A model that was never prepared, and a form without a bank.
    SimulationModel unprepared;
    unprepared.step(nullptr);
    unprepared.synthesize();
    // Even a model that was never prepared counts its step.
    EXPECT_EQ(unprepared.sampleCounter, 1);
    SimulationModel other;
    other.shape = 5;
    // Shape 5 has no grid, so prepareOn fails with −100. Setting a grid by hand then lets prepare
    // succeed, and the model steps and synthesizes.
    ASSERT_EQ(prepareOn(other, 4, 4), -100); // no grid of that form
    other.setMeshGrid(MeshGrid::create(4, 4, 1));
    ASSERT_EQ(other.prepare(), 0);
    other.step(&value);
    other.synthesize();
    EXPECT_EQ(other.sampleCounter, 1);
}

} // namespace
