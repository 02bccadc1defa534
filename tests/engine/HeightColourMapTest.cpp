// The diverging height map, the running range it is scaled to, and the
// vertex colours drawn from them.

#include "HeightColourMap.h"
#include "MeshGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using HeightColourMap::Rgb;
using HeightColourMap::colourAt;
using HeightColourMap::lightness;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The published cool–warm map: its two ends and its middle, in 8-bit sRGB.
TEST(HeightColourMap, EndsAndMiddleAreThePublishedColours)
{
    EXPECT_EQ(colourAt(-1.0), (Rgb{59, 76, 192}));
    EXPECT_EQ(colourAt(0.0), (Rgb{221, 221, 221}));
    EXPECT_EQ(colourAt(1.0), (Rgb{180, 4, 38}));
}

TEST(HeightColourMap, BeyondTheRangeHoldsTheEndsAndNaNIsTheMiddle)
{
    EXPECT_EQ(colourAt(-7.0), colourAt(-1.0));
    EXPECT_EQ(colourAt(-kInf), colourAt(-1.0));
    EXPECT_EQ(colourAt(3.0), colourAt(1.0));
    EXPECT_EQ(colourAt(kInf), colourAt(1.0));
    EXPECT_EQ(colourAt(kNaN), colourAt(0.0));
}

// Troughs blue, crests red, and at equal distances from 0 equally light:
// neither half of the field stands out by brightness alone.
TEST(HeightColourMap, HalvesAreMirrorImagesInLightness)
{
    for (int i = 1; i <= 20; ++i) {
        const double t = i / 20.0;
        const Rgb trough = colourAt(-t);
        const Rgb crest = colourAt(t);
        SCOPED_TRACE("t = " + std::to_string(t));
        EXPECT_GT(trough.blue, trough.red);
        EXPECT_GT(crest.red, crest.blue);
        EXPECT_NEAR(lightness(trough), lightness(crest), 1.0);
    }
}

// Lightness rises from either end to the middle in even steps, so equal
// height differences look equally different everywhere on the map.
TEST(HeightColourMap, LightnessStepsAreEven)
{
    constexpr int kSteps = 10;
    std::vector<double> steps;
    for (int i = 0; i < kSteps; ++i) {
        const double a = -1.0 + double(i) / kSteps;
        const double b = -1.0 + double(i + 1) / kSteps;
        steps.push_back(lightness(colourAt(b)) - lightness(colourAt(a)));
        // The warm half, walked from its end towards the middle.
        steps.push_back(lightness(colourAt(-b)) - lightness(colourAt(-a)));
    }
    double smallest = steps.front();
    double largest = steps.front();
    for (const double step : steps) {
        smallest = std::min(smallest, step);
        largest = std::max(largest, step);
    }
    EXPECT_GT(smallest, 0.0);
    EXPECT_LT(largest, 1.1 * smallest) << "steps from " << smallest << " to " << largest;
}

// A row of the running range: frame peaks in order, and the range after them.
struct RangeRow {
    const char* name;
    std::vector<double> frames;
    double expected;
};

std::ostream& operator<<(std::ostream& out, const RangeRow& row)
{
    return out << row.name;
}

class RunningRange : public ::testing::TestWithParam<RangeRow> {};

TEST_P(RunningRange, RisesAtOnceAndFallsSlowly)
{
    HeightRange range;
    for (const double frame : GetParam().frames)
        range.observe(frame);
    EXPECT_NEAR(range.peak(), GetParam().expected, 1e-12);
}

const double k = HeightRange::keepPerFrame();

std::vector<double> peakThenZeros(double peak, int zeros)
{
    std::vector<double> frames{peak};
    frames.insert(frames.end(), static_cast<size_t>(zeros), 0.0);
    return frames;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunningRange,
    ::testing::Values(RangeRow{"fresh", {}, 0.0}, RangeRow{"first frame is taken at once", {0.25}, 0.25},
                      RangeRow{"a higher frame is taken at once", {0.5, 2.0}, 2.0},
                      RangeRow{"troughs count by their depth", {0.5, -3.0}, 3.0},
                      RangeRow{"a silent frame lets it fall one step", {2.0, 0.0}, 2.0 * k},
                      RangeRow{"a lower frame below the fall is passed over", {2.0, 1.9}, 2.0 * k},
                      RangeRow{"a lower frame above the fall holds it", {2.0, 1.99}, 1.99},
                      RangeRow{"falls to half in the halving time", peakThenZeros(2.0, HeightRange::kHalvingFrames), 1.0},
                      RangeRow{"a quarter after twice that", peakThenZeros(2.0, 2 * HeightRange::kHalvingFrames), 0.5},
                      RangeRow{"rises again at once after falling", {4.0, 0.0, 0.0, 0.0, 5.0}, 5.0},
                      RangeRow{"a non-finite frame counts as silent", {1.0, kNaN}, k},
                      RangeRow{"an infinite frame is not taken", {kInf}, 0.0}),
    [](const ::testing::TestParamInfo<RangeRow>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(RunningRange, FallsTooSlowlyToLoseADecayingFieldWithinASecond)
{
    // 20 frames are one second at the view's 20 frames per second.
    EXPECT_GT(std::pow(HeightRange::keepPerFrame(), 20), 0.7);
    EXPECT_LT(HeightRange::keepPerFrame(), 1.0);
}

TEST(RunningRange, ResetStartsAgainFromTheNextFrame)
{
    HeightRange range;
    range.observe(8.0);
    range.reset();
    EXPECT_EQ(range.peak(), 0.0);
    EXPECT_EQ(range.observe(0.125), 0.125);
}

// A 2 × 3 grid whose six heights are given.
MeshGrid gridWithHeights(const std::vector<double>& heights)
{
    MeshGrid grid(2, 3, 1);
    for (size_t i = 0; i < heights.size(); ++i)
        grid.setHeight(static_cast<int>(i), heights[i]);
    return grid;
}

TEST(ColourByHeight, CrestsAreRedTroughsBlueAndTheRangeHoldsTheEnds)
{
    // Heights are minus z: z = −0.5 is a crest of 0.5.
    const MeshGrid grid = gridWithHeights({-0.5, 0.5, 0.0, -2.0, kNaN, 0.25});
    std::vector<uint8_t> rgba;
    colourByHeight(grid, 0.5, rgba);
    ASSERT_EQ(rgba.size(), 24u);
    const auto at = [&](int i) { return Rgb{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]}; };
    EXPECT_EQ(at(0), colourAt(1.0));
    EXPECT_EQ(at(1), colourAt(-1.0));
    EXPECT_EQ(at(2), colourAt(0.0));
    EXPECT_EQ(at(3), colourAt(1.0));
    EXPECT_EQ(at(4), colourAt(0.0));
    EXPECT_EQ(at(5), colourAt(-0.5));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rgba[4 * i + 3], 255);
}

TEST(ColourByHeight, NoRangeColoursEverythingAsTheMiddle)
{
    const MeshGrid grid = gridWithHeights({-0.5, 0.5, 0.0, -2.0, 1.0, 0.25});
    for (const double range : {0.0, -1.0, kNaN, kInf}) {
        std::vector<uint8_t> rgba;
        colourByHeight(grid, range, rgba);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ((Rgb{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]}), colourAt(0.0)) << "range " << range;
    }
}

TEST(LargestHeight, TakesTheLargestMagnitudePassingOverNonFiniteHeights)
{
    EXPECT_EQ(largestHeight(gridWithHeights({0, 0, 0, 0, 0, 0})), 0.0);
    EXPECT_EQ(largestHeight(gridWithHeights({0.5, -0.75, 0, 0.25, 0, 0})), 0.75);
    EXPECT_EQ(largestHeight(gridWithHeights({0.5, kNaN, kInf, -kInf, 0, 0.125})), 0.5);
}

} // namespace
