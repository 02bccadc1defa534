// Which harmonics a model chooses, in which order, and their frequencies.

#include "BesselTables.h"
#include "SimulationModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// Pi to ten decimals, used only by the independent frequency tests below for the wave numbers
// n·pi/sizeX and m·pi/sizeY.
constexpr double pi = 3.1415926535;

// One order pair, with row m and column n, and its test value d, kept together so the pairs can be
// sorted by d.
struct Candidate {
    int m;
    int n;
    double d;
};

// The frequency test written out independently of the engine.
double testValue(const SimulationModel& model, double k2)
{
    // s is the damping rate at squared wave number k2. sqrt(D)/2 is then the angular frequency, as
    // the circle-by-amplitude test compares it with 2·pi·cutoff. So the limit 157.91367·cutoff²
    // equals 16·pi²·cutoff². For example, a cutoff of 1000 gives D < 1.579e8, that is, an omega
    // below about 6283.
    const double s = model.damping1 + model.damping3 * k2;
    return 4 * model.wave * k2 + 4 * model.dispersion * k2 * k2 - s * s;
}

// n runs along sizeX and m along sizeY. For example, m = 1 and n = 2 on a 1×1 room give k2 = 4·pi²
// + pi² = 5·pi².
double rectangularTest(const SimulationModel& model, int m, int n)
{
    const double kx = n * pi / model.sizeX;
    const double ky = m * pi / model.sizeY;
    return testValue(model, kx * kx + ky * ky);
}

// Both indices must stay below besselTableSize, because they index the table of zeros directly.
double circularTest(const SimulationModel& model, int m, int n)
{
    const double k = besselZeros[m][n] / model.radius;
    return testValue(model, k * k);
}

// Without damping the choice by frequency is "every order pair below the
// limit, by increasing D, ties to the lower row".
std::vector<std::pair<int, int>> expectedByFrequency(const SimulationModel& model, int orders,
                                                     double limit, bool circle)
{
    // Every pair in orders×orders is tested. Circles admit D equal to the limit, while rectangles
    // admit only D strictly below it, so the two shapes differ at the boundary.
    std::vector<Candidate> all;
    for (int m = 0; m < orders; ++m)
        for (int n = 0; n < orders; ++n) {
            const double d = circle ? circularTest(model, m, n) : rectangularTest(model, m, n);
            if (circle ? d <= limit : d < limit)
                all.push_back({m, n, d});
        }
    // Sorting by (d, m, n) makes equal D fall to the lower row first, then the lower column, so
    // the expected order is unique.
    std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.d, a.m, a.n) < std::tie(b.d, b.m, b.n);
    });
    std::vector<std::pair<int, int>> orderPairs;
    for (const Candidate& c : all)
        orderPairs.emplace_back(c.m, c.n);
    return orderPairs;
}

// Reads only the first harmonicCount entries of harmonics, so the comparison ignores any entries
// kept beyond that count.
std::vector<std::pair<int, int>> chosen(const SimulationModel& model)
{
    std::vector<std::pair<int, int>> orderPairs;
    for (int i = 0; i < model.harmonicCount; ++i)
        orderPairs.emplace_back(model.harmonics[i].m, model.harmonics[i].n);
    return orderPairs;
}

// diagnostics collects the text the model reports while a test runs; the first test searches it.
class HarmonicsTest : public ::testing::Test {
protected:
    CapturedDiagnostics diagnostics;
    SimulationModel model;
};

TEST_F(HarmonicsTest, DefaultRectangleStartsWithZeroModeAndBreaksTiesTowardsRowZero)
{
    // (0, 1) coming before (1, 0) shows that equal frequencies are resolved towards row m = 0.
    model.computeHarmonics();
    ASSERT_GE(model.harmonicCount, 3);
    EXPECT_EQ(chosen(model)[0], std::make_pair(0, 0));
    EXPECT_EQ(chosen(model)[1], std::make_pair(0, 1));
    EXPECT_EQ(chosen(model)[2], std::make_pair(1, 0));

    // The 1e-12 relative slack lets the highest omega exceed 2·pi·11022.795 by rounding alone. The
    // weight sum is expected to be 0.4 per harmonic, for example 20 for 50 harmonics.
    model.computeRectangularFrequencies(model.harmonicCount, model.harmonics.data());
    EXPECT_EQ(model.harmonics[0].omega, 0.0);
    EXPECT_EQ(model.harmonics[0].sigma, 0.0);
    EXPECT_EQ(model.harmonics[0].weight, 1.0);
    EXPECT_EQ(model.lowestFrequency, 0.0);
    for (int i = 0; i < model.harmonicCount; ++i)
        ASSERT_LE(model.harmonics[i].omega, 2 * pi * 11022.795 * (1 + 1e-12)) << i;
    EXPECT_NEAR(model.weightSum, model.harmonicCount / 10.0 * 4.0, 1e-6);
    EXPECT_NE(diagnostics.text.find("Total number of Harmonics: " + std::to_string(model.harmonicCount) + "\n"),
              std::string::npos);
    EXPECT_NE(diagnostics.text.find("Maximum achieved frequency: "), std::string::npos);
}

TEST_F(HarmonicsTest, ChoiceByFrequencyMatchesSortedOrderPairs)
{
    struct Case {
        int shape;
        int choice;
        double sizeX, sizeY, cutoff;
    };
    // Triangles and the choice by amplitude run the rectangle's choice by frequency.
    const Case cases[] = {
        {1, 0, 1.0, 0.7, 3000.0},
        {1, 0, 6.0, 6.0, 11022.795},
        {3, 0, 2.0, 2.0, 2500.0},
        {1, 1, 0.5, 1.3, 4000.0},
    };
    // Shape 3 and choice 1 must give the same list as the rectangle's choice by frequency. 1000
    // orders matches the rectangle's clamp on maxOrderX.
    for (const Case& c : cases) {
        SimulationModel m;
        m.shape = c.shape;
        m.harmonicsChoice = c.choice;
        m.sizeX = c.sizeX;
        m.sizeY = c.sizeY;
        m.cutoffFrequency = c.cutoff;
        m.computeHarmonics();
        // This is 16·pi²·cutoff², the D of angular frequency 2·pi·cutoff, with the strict
        // comparison that rectangles use.
        const double limit = 157.91367040840274 * c.cutoff * c.cutoff;
        EXPECT_EQ(chosen(m), expectedByFrequency(m, 1000, limit, false))
            << "shape " << c.shape << " size " << c.sizeX << "x" << c.sizeY;
    }
}

TEST_F(HarmonicsTest, MaxHarmonicsCutsTheListAfterTheLowestOnes)
{
    // Truncation must keep the first 25 entries of the unlimited list, not re-rank them or choose
    // others.
    model.maxHarmonics = 25;
    model.computeHarmonics();
    SimulationModel full;
    full.computeHarmonics();
    ASSERT_EQ(model.harmonicCount, 25);
    const auto all = chosen(full);
    EXPECT_EQ(chosen(model), std::vector(all.begin(), all.begin() + 25));
}

TEST_F(HarmonicsTest, OrderBoundsAreClampedPerRoomForm)
{
    // Rectangles clamp maxOrderX to 1000 and circles clamp it to 150. maxOrderY values below those
    // bounds pass through unchanged.
    model.maxOrderX = 5000;
    model.maxOrderY = 999;
    model.computeHarmonics();
    EXPECT_EQ(model.maxOrderX, 1000);
    EXPECT_EQ(model.maxOrderY, 999);

    SimulationModel circle;
    circle.shape = 2;
    circle.maxOrderX = 200;
    circle.maxOrderY = 149;
    circle.computeHarmonics();
    EXPECT_EQ(circle.maxOrderX, 150);
    EXPECT_EQ(circle.maxOrderY, 149);
}

TEST_F(HarmonicsTest, ChoiceByOrderFillsRowsWithinBounds)
{
    // Rows fill in m-then-n order with exclusive bounds. maxOrder 3 gives orders 0..2 in each
    // direction, so the bounds stop the list at 9 pairs before maxHarmonics = 10 is reached.
    model.harmonicsChoice = 2;
    model.maxHarmonics = 10;
    model.maxOrderX = 3;
    model.maxOrderY = 3;
    model.computeHarmonics();
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1},
                                                       {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    EXPECT_EQ(chosen(model), expected);
}

TEST_F(HarmonicsTest, ChoiceByOrderRestartsEveryRowAtTheMinimumOrder)
{
    model.harmonicsChoice = 2;
    model.minOrderX = 2;
    model.maxOrderX = 1000;
    model.maxOrderY = 4;
    model.sizeX = 1.0;
    model.sizeY = 1.0;
    // The low cutoff ends each row by frequency well before n reaches 1000.
    model.cutoffFrequency = 1200.0; // rows end at the frequency limit
    model.computeHarmonics();

    const double limit = 157.91367040840274 * model.cutoffFrequency * model.cutoffFrequency;
    std::vector<std::pair<int, int>> expected;
    // Every row restarts at n = minOrderX = 2 and stops at the first n whose D exceeds the limit.
    // A row whose very first pair is already too high ends the whole choice. Here D equal to the
    // limit is still admitted.
    for (int m = 0; m < 4; ++m) {
        if (rectangularTest(model, m, 2) > limit)
            break;
        for (int n = 2; n < 1000 && rectangularTest(model, m, n) <= limit; ++n)
            expected.emplace_back(m, n);
    }
    // More than eight pairs ensures that several rows, not just one, are being compared.
    ASSERT_GT(expected.size(), 8u);
    EXPECT_EQ(chosen(model), expected);
}

TEST_F(HarmonicsTest, CircleByFrequencyMatchesSortedZeros)
{
    model.shape = 2;
    model.cutoffFrequency = 4000.0;
    model.computeHarmonics();
    // Circles are compared with the truncated constant and admit D equal to the limit.
    const double limit = 157.91367 * model.cutoffFrequency * model.cutoffFrequency;
    const auto expected = expectedByFrequency(model, besselTableSize, limit, true);
    ASSERT_GT(expected.size(), 20u);
    EXPECT_EQ(chosen(model), expected);
}

TEST_F(HarmonicsTest, CircleByAmplitudeOrdersByDecreasingWeight)
{
    model.shape = 2;
    model.harmonicsChoice = 1;
    model.cutoffFrequency = 3000.0;
    model.computeHarmonics();
    ASSERT_GT(model.harmonicCount, 10);

    // The frequencies are computed on a copy, so model.harmonics is left as it was chosen.
    std::vector<Harmonic> list = model.harmonics;
    model.computeCircularFrequencies(model.harmonicCount, list.data());
    for (int i = 0; i < model.harmonicCount; ++i) {
        EXPECT_LT(list[i].omega, 6.2831853 * model.cutoffFrequency);
        // The amplitude weight is 1/(omega·norm). The list must fall in |weight|, with equal
        // weights ordered by increasing (m, n).
        EXPECT_NEAR(list[i].weight, 1.0 / (list[i].omega * besselNorms[list[i].m][list[i].n]),
                    1e-15 * std::fabs(list[i].weight));
        if (i > 0) {
            const double previous = std::fabs(list[i - 1].weight);
            const double current = std::fabs(list[i].weight);
            ASSERT_GE(previous, current) << i;
            if (previous == current) {
                EXPECT_LT(std::tie(list[i - 1].m, list[i - 1].n), std::tie(list[i].m, list[i].n));
            }
        }
    }
    // Everything not chosen lies above the cut-off.
    int admitted = 0;
    // Counting every table pair whose angular frequency is below 2·pi·cutoff must give exactly the
    // chosen count, so nothing is dropped and nothing extra is added.
    for (int m = 0; m < besselTableSize; ++m)
        for (int n = 0; n < besselTableSize; ++n)
            if (std::sqrt(circularTest(model, m, n)) / 2 < 6.2831853 * model.cutoffFrequency)
                ++admitted;
    EXPECT_EQ(model.harmonicCount, admitted);
}

TEST_F(HarmonicsTest, CircleByOrderStartsAtZeroAndEndsRowsAtTheLimit)
{
    model.shape = 2;
    model.harmonicsChoice = 2;
    model.minOrderX = 5; // not used for circles
    // For circles the choice starts at n = 0 whatever minOrderX is. maxOrderX bounds n below 4,
    // and maxOrderY bounds m below 3.
    model.maxOrderX = 4;
    model.maxOrderY = 3;
    model.cutoffFrequency = 2000.0;
    model.computeHarmonics();
    const double limit = 157.91367 * model.cutoffFrequency * model.cutoffFrequency;
    std::vector<std::pair<int, int>> expected;
    for (int m = 0; m < 3; ++m) {
        if (circularTest(model, m, 0) > limit)
            break;
        for (int n = 0; n < 4 && circularTest(model, m, n) <= limit; ++n)
            expected.emplace_back(m, n);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(chosen(model), expected);

    SimulationModel none;
    none.shape = 2;
    none.harmonicsChoice = 2;
    // With maxOrderY = 0 no row exists, so the choice by order yields an empty list.
    none.maxOrderY = 0;
    none.computeHarmonics();
    EXPECT_EQ(none.harmonicCount, 0);
}

TEST_F(HarmonicsTest, InactiveTermsAreZeroedAndActiveOnesShiftFrequencies)
{
    // Inactive dispersion and damping3 are zeroed, while the active damping1 keeps 2.5. This gives
    // sigma = −2.5/2 = −1.25 and omega = sqrt(wave·k2 − 1.25²), matching D/4 from the test value.
    model.dispersionActive = false;
    model.damping1Active = true;
    model.damping3Active = false;
    model.sizeX = model.sizeY = 1.0;
    model.cutoffFrequency = 1000.0;
    model.computeHarmonics();
    EXPECT_EQ(model.dispersion, 0.0);
    EXPECT_EQ(model.damping1, 2.5);
    EXPECT_EQ(model.damping3, 0.0);

    model.computeRectangularFrequencies(model.harmonicCount, model.harmonics.data());
    for (int i = 0; i < model.harmonicCount; ++i) {
        const Harmonic& h = model.harmonics[i];
        EXPECT_EQ(h.sigma, -1.25);
        const double k2 = std::pow(h.n * pi, 2) + std::pow(h.m * pi, 2);
        EXPECT_NEAR(h.omega, std::sqrt(model.wave * k2 - 1.25 * 1.25), 1e-9);
    }
    // (0, 0) does not oscillate under damping; the first row starts at n = 1.
    EXPECT_EQ(chosen(model)[0], std::make_pair(0, 1));
}

TEST_F(HarmonicsTest, OverdampedHarmonicsAreSilentInsteadOfNaN)
{
    struct Case {
        int shape;
        int choice;
    };
    for (const Case c : {Case{1, 2}, Case{2, 0}, Case{2, 2}}) {
        SimulationModel m;
        m.shape = c.shape;
        m.harmonicsChoice = c.choice;
        m.damping3Active = true;
        // Each case covers one shape and choice path. Overdamped harmonics must take the fixed
        // values omega 0.1, sigma −1000 and weight 0, so weightSum stays a number.
        m.damping3 = 500.0; // far beyond critical damping for every order but k = 0
        m.sizeX = m.sizeY = 0.1;
        m.maxOrderX = m.maxOrderY = 3;
        m.computeHarmonics();
        ASSERT_GT(m.harmonicCount, 0) << c.shape;
        if (c.shape == 2)
            m.computeCircularFrequencies(m.harmonicCount, m.harmonics.data());
        else
            m.computeRectangularFrequencies(m.harmonicCount, m.harmonics.data());
        for (int i = 0; i < m.harmonicCount; ++i) {
            const Harmonic& h = m.harmonics[i];
            if (h.m == 0 && h.n == 0 && c.shape != 2)
                continue; // k = 0 still oscillates at omega 0
            EXPECT_EQ(h.omega, 0.1);
            EXPECT_EQ(h.sigma, -1000.0);
            EXPECT_EQ(h.weight, 0.0);
        }
        EXPECT_FALSE(std::isnan(m.weightSum));
    }
}

TEST_F(HarmonicsTest, UnknownChoiceOrShapeChoosesNothing)
{
    // An unknown choice number or an unknown shape leaves the count at zero instead of falling
    // back to a default.
    model.harmonicsChoice = 7;
    model.computeHarmonics();
    EXPECT_EQ(model.harmonicCount, 0);

    SimulationModel other;
    other.shape = 9;
    other.computeHarmonics();
    EXPECT_EQ(other.harmonicCount, 0);
}

TEST_F(HarmonicsTest, HostileBoundsCostNoMemoryAndNoNegativeOrders)
{
    // A huge maxHarmonics must not size the storage in advance; capacity has to stay within one
    // million entries. Negative minimum orders count from 0, so the bounds 4×2 give 8 pairs.
    model.maxHarmonics = 2000000000;
    model.harmonicsChoice = 2;
    model.minOrderX = -5;
    model.minOrderY = -3;
    model.maxOrderX = 4;
    model.maxOrderY = 2;
    model.computeHarmonics();
    EXPECT_EQ(model.harmonicCount, 8);
    EXPECT_LE(model.harmonics.capacity(), 1000u * 1000u);
    for (const auto& [m, n] : chosen(model)) {
        EXPECT_GE(m, 0);
        EXPECT_GE(n, 0);
    }
}

} // namespace
