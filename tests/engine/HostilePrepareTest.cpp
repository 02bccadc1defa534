// prepare called directly on values the checks would refuse: it returns,
// within the memory limit, with every harmonic inside the order tables.

#include "BesselTables.h"
#include "EngineFixtures.h"
#include "ModelValidation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace enginetest;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Checks that each of the first harmonicCount harmonics has both orders in [0, orders); a failing
// ASSERT here ends only this helper, and the calling test goes on with the failure recorded.
void expectHarmonicsWithin(const SimulationModel& model, int orders)
{
    for (int h = 0; h < model.harmonicCount; ++h) {
        const Harmonic& harmonic = model.harmonics[static_cast<size_t>(h)];
        ASSERT_TRUE(harmonic.m >= 0 && harmonic.m < orders && harmonic.n >= 0 && harmonic.n < orders)
            << "harmonic " << h << " is (" << harmonic.m << ", " << harmonic.n << ")";
    }
}

TEST(HostilePrepare, HugeCutOffStopsWhereTheBesselTablesEnd)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallCircle(model);
    model.cutoffFrequency = 1e15; // 16·pi²·f² lies above the key of used-up rows
    model.maxHarmonics = 30000;
    ASSERT_EQ(prepareOn(model, 4, 4), 0);
    // The count is one harmonic per pair of tabled orders, and the check after it keeps each of
    // them inside the tables.
    EXPECT_EQ(model.harmonicCount, besselTableSize * besselTableSize);
    expectHarmonicsWithin(model, besselTableSize);
}

TEST(HostilePrepare, CutOffNotANumberChoosesOnlyTabledOrders)
{
    QuietEngine quiet;
    SimulationModel circle;
    makeSmallCircle(circle);
    circle.cutoffFrequency = nan;
    circle.maxHarmonics = 30000;
    // With a NaN cut-off the test asks only that prepare succeeds and that the orders stay below
    // the bound checked: the Bessel table size for the circle, 1000 for the rectangle.
    ASSERT_EQ(prepareOn(circle, 4, 4), 0);
    expectHarmonicsWithin(circle, besselTableSize);

    SimulationModel rectangle;
    makeSmallRectangle(rectangle);
    rectangle.cutoffFrequency = nan;
    rectangle.maxHarmonics = 3000;
    ASSERT_EQ(prepareOn(rectangle, 8, 8), 0);
    expectHarmonicsWithin(rectangle, 1000);
}

TEST(HostilePrepare, LargestLowestOrdersChooseNothingWithoutOverflow)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    model.harmonicsChoice = 2;
    // Lowest orders of INT_MAX lie above highest orders of 10, so the range is empty; counting up
    // from INT_MAX would overflow int, so prepare must find nothing without stepping past it.
    model.minOrderX = INT_MAX;
    model.minOrderY = INT_MAX;
    model.maxOrderX = 10;
    model.maxOrderY = 10;
    ASSERT_EQ(prepareOn(model, 8, 8), 0);
    EXPECT_EQ(model.harmonicCount, 0);
}

TEST(HostilePrepare, BankBeyondTheMemoryLimitIsRefusedWithItsReason)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallCircle(model);
    model.cutoffFrequency = 1e6; // every tabled harmonic
    model.excitationCount = 50;
    model.outputCount = 150;
    // 22500 harmonics on 65 rings need 1.46 million resonators, with 200
    // weight arrays more than the limit allows.
    EXPECT_EQ(prepareOn(model, 64, 64), -1);
    // A refused bank leaves no state behind.
    EXPECT_TRUE(model.state.empty());
    const std::string reason = preparationProblem(model);
    // The reason quotes the count: 22500 harmonics times 65 rings gives 1462500.
    EXPECT_NE(reason.find("needs 1462500 resonators"), std::string::npos) << reason;

    model.excitationCount = 1;
    model.outputCount = 0;
    // preparationProblem judges the counts as they stand, without a new prepare: with one
    // excitation and no outputs the same bank fits, and the reason is empty.
    EXPECT_EQ(preparationProblem(model), "");
}

TEST(HostilePrepare, TinyParaboloidAreaActsAsAPoint)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    model.excitationCount = 1;
    Excitation& e = model.excitations[0];
    e.circ = true;
    e.point = false;
    e.circType = 1;
    e.circRadius = 1e-300;
    ASSERT_EQ(prepareOn(model, 8, 8), 0);
    // More than ten harmonics make the weight check below cover many values.
    ASSERT_GT(model.harmonicCount, 10);
    // The profile tends to pi·rho/2: the weights vanish with the radius.
    for (double weight : model.excitationWeights[0])
        EXPECT_LT(std::fabs(weight), 1e-290);
}

} // namespace
