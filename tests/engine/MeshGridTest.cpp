/*
 * Builds MeshGrid layouts with MeshGrid::create(columns, rows, form) for the rectangle (form 1),
 * the circle of rings (form 2) and the triangle (form 3). The tests check their vertex, line and
 * triangle counts, that the flat index lists describe one gap-free mesh, the vertex positions and
 * the per-row length table from rowLengths. Refused sizes and forms must give nullptr from create
 * and an invalid grid from the constructor. GlObject::computeGradient fills a 512-entry colour
 * table by shifting the hue, saturation or value of a base colour, or repeats the base colour when
 * the gradient is off or its mode is unknown.
 */
#include "MeshGrid.h"

#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

// One parameter row: the three arguments passed to MeshGrid::create, then the vertexCount,
// lineCount and triangleCount the grid must report.
struct Counts {
    int columns;
    int rows;
    int form;
    int vertices;
    int lines;
    int triangles;
};

class MeshGridCounts : public ::testing::TestWithParam<Counts> {};

// Every index refers to an existing vertex, no segment appears twice and no
// triangle is degenerate: the lists describe one consistent mesh.
void expectConsistentLists(const MeshGrid& grid)
{
    // The lists are flat: two vertex indices per line, three per triangle and three floats (x, y,
    // height) per vertex, so each size is a fixed multiple of its count.
    ASSERT_EQ(grid.lines.size(), static_cast<size_t>(grid.lineCount) * 2);
    ASSERT_EQ(grid.triangles.size(), static_cast<size_t>(grid.triangleCount) * 3);
    ASSERT_EQ(grid.vertices.size(), static_cast<size_t>(grid.vertexCount) * 3);
    std::set<std::pair<int, int>> segments;
    for (int i = 0; i < grid.lineCount; ++i) {
        const int a = grid.lines[2 * i];
        const int b = grid.lines[2 * i + 1];
        ASSERT_GE(std::min(a, b), 0);
        ASSERT_LT(std::max(a, b), grid.vertexCount);
        ASSERT_NE(a, b);
        // Each segment is stored with its smaller index first, so a-b and b-a are the same key; a
        // false result from insert means the segment is listed twice.
        EXPECT_TRUE(segments.insert({std::min(a, b), std::max(a, b)}).second) << "segment " << a << "-" << b;
    }
    double area = 0.0;
    for (int i = 0; i < grid.triangleCount; ++i) {
        const int* t = &grid.triangles[3 * i];
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(t[k], 0);
            ASSERT_LT(t[k], grid.vertexCount);
        }
        const auto x = [&](int v) { return static_cast<double>(grid.vertices[3 * v]); };
        const auto y = [&](int v) { return static_cast<double>(grid.vertices[3 * v + 1]); };
        // The cross product of the edges t0→t1 and t0→t2 is twice the signed area. Taking its
        // absolute value makes the check independent of the winding order, and a value near zero
        // means the three vertices are collinear.
        const double twiceArea = (x(t[1]) - x(t[0])) * (y(t[2]) - y(t[0])) - (x(t[2]) - x(t[0])) * (y(t[1]) - y(t[0]));
        EXPECT_GT(std::fabs(twiceArea), 1e-6) << "triangle " << i;
        area += std::fabs(twiceArea) / 2.0;
    }
    // Every layout covers its shape without overlaps: the triangle areas add
    // up to the area of the rectangle, the triangle or the polygon of rings.
    if (grid.form == 1) {
        // Only the rectangle fills its bounding box, so its expected area comes from the extreme x
        // and y of all vertices.
        double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
        for (int v = 0; v < grid.vertexCount; ++v) {
            xmin = std::min(xmin, static_cast<double>(grid.vertices[3 * v]));
            xmax = std::max(xmax, static_cast<double>(grid.vertices[3 * v]));
            ymin = std::min(ymin, static_cast<double>(grid.vertices[3 * v + 1]));
            ymax = std::max(ymax, static_cast<double>(grid.vertices[3 * v + 1]));
        }
        EXPECT_NEAR(area, (xmax - xmin) * (ymax - ymin), 1e-3);
    } else if (grid.form == 3) {
        // The triangle spans -10…10 on both axes with x <= y, a right triangle with legs of 20, so
        // its area is 20·20/2 = 200.
        EXPECT_NEAR(area, 200.0, 1e-3);
    } else if (grid.form == 2) {
        // rowLengths() returns the point count L of the outer ring. The mesh then covers a regular
        // L-gon inscribed in radius 10, whose area is L/2·10²·sin(2π/L); for 10 rings L = 64,
        // about 312.6.
        const int outer = grid.rowLengths();
        EXPECT_NEAR(area, outer / 2.0 * 100.0 * std::sin(2.0 * 3.14159265 / outer), 1e-2);
    }
}

TEST_P(MeshGridCounts, CountsMatchAndListsAreConsistent)
{
    const Counts c = GetParam();
    // create returns nullptr for layouts it refuses; every row of the table must be accepted.
    auto grid = MeshGrid::create(c.columns, c.rows, c.form);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->vertexCount, c.vertices);
    EXPECT_EQ(grid->lineCount, c.lines);
    EXPECT_EQ(grid->triangleCount, c.triangles);
    expectConsistentLists(*grid);
    // A fresh grid has height 0 at every vertex; only setHeight changes the third coordinate.
    for (int v = 0; v < grid->vertexCount; ++v)
        EXPECT_EQ(grid->vertices[3 * v + 2], 0.0f);
}

// Worked example, 4 × 3 rectangle: 12 vertices, 3·3 horizontal plus 4·2 vertical segments give 17
// lines, and 3·2 cells of two triangles give 12. The diagonals are not counted as lines. Circle 10
// × 10: 1 + 2·16 + 4·32 + 4·64 = 417 vertices.
INSTANTIATE_TEST_SUITE_P(Layouts, MeshGridCounts,
                         ::testing::Values(Counts{2, 2, 1, 4, 4, 2}, Counts{4, 3, 1, 12, 17, 12},
                                           Counts{3, 4, 1, 12, 17, 12}, Counts{256, 256, 1, 65536, 130560, 130050},
                                           Counts{3, 5, 3, 15, 24, 16}, Counts{5, 3, 3, 15, 24, 16},
                                           Counts{1, 1, 2, 17, 24, 16}, Counts{10, 10, 2, 417, 776, 768},
                                           Counts{128, 128, 2, 49697, 98376, 98368}));

TEST(MeshGrid, RectangleCornersAndCentredShortSide)
{
    auto square = MeshGrid::create(2, 2, 1);
    ASSERT_NE(square, nullptr);
    // Vertices run row by row from the bottom-left corner, so the 2 × 2 grid lists (-10,-10),
    // (10,-10), (-10,10), (10,10).
    const float corners[4][2] = {{-10, -10}, {10, -10}, {-10, 10}, {10, 10}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(square->vertices[3 * v], corners[v][0]);
        EXPECT_FLOAT_EQ(square->vertices[3 * v + 1], corners[v][1]);
    }

    // 4 columns, 3 rows: x spans the full frame, y is centred.
    auto wide = MeshGrid::create(4, 3, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_FLOAT_EQ(wide->vertices[0], -10.0f);
    EXPECT_FLOAT_EQ(wide->vertices[3 * 3], 10.0f);
    // Four columns span the 20 units of x in steps of 20/3, and the rows use the same step, so the
    // three rows span 40/3 centred on 0.
    EXPECT_NEAR(wide->vertices[1], -20.0 / 3.0, 1e-5);
    EXPECT_NEAR(wide->vertices[3 * 11 + 1], 20.0 / 3.0, 1e-5);
    // Vertex i is row i / C, column i % C.
    EXPECT_NEAR(wide->vertices[3 * 6], -10.0 + 2 * 20.0 / 3.0, 1e-5);
    EXPECT_NEAR(wide->vertices[3 * 6 + 1], 0.0, 1e-5);
    const int* table = nullptr;
    // rowLengths returns the longest row and points the table at the length of each row; every
    // rectangle row has the full 4 points.
    EXPECT_EQ(wide->rowLengths(&table), 4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 4);
    EXPECT_EQ(table[2], 4);

    // The tall layout is the wide one with x and y exchanged.
    auto tall = MeshGrid::create(3, 4, 1);
    ASSERT_NE(tall, nullptr);
    EXPECT_NEAR(tall->vertices[0], -20.0 / 3.0, 1e-5);
    EXPECT_FLOAT_EQ(tall->vertices[1], -10.0f);
}

TEST(MeshGrid, TriangleUsesLargerSideAndSitsBelowDiagonal)
{
    auto a = MeshGrid::create(3, 5, 3);
    auto b = MeshGrid::create(5, 3, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The smaller argument is replaced by the larger one, so both calls build the same 5 × 5
    // triangle with a vertex step of 20/4 = 5.
    EXPECT_EQ(a->columns, 5);
    EXPECT_EQ(a->rows, 5);
    EXPECT_EQ(a->vertices, b->vertices);
    EXPECT_EQ(a->lines, b->lines);
    EXPECT_EQ(a->triangles, b->triangles);
    const int* table = nullptr;
    EXPECT_EQ(a->rowLengths(&table), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(table[r], r + 1);
    // Row r holds columns 0 … r of the square grid: x <= y everywhere.
    int k = 0;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c <= r; ++c, ++k) {
            EXPECT_FLOAT_EQ(a->vertices[3 * k], static_cast<float>(c * 5.0 - 10.0));
            EXPECT_FLOAT_EQ(a->vertices[3 * k + 1], static_cast<float>(r * 5.0 - 10.0));
        }
    }
}

TEST(MeshGrid, CircleRingsAndRadii)
{
    auto one = MeshGrid::create(1, 1, 2);
    ASSERT_NE(one, nullptr);
    // rows counts the centre as a row of its own, so one ring gives 2 rows.
    EXPECT_EQ(one->rows, 2);
    // 8 radial lines from the even points of ring 1 to the centre.
    int radial = 0;
    // Lines leaving the centre are the ones whose first index is vertex 0.
    for (int i = 0; i < one->lineCount; ++i)
        radial += (one->lines[2 * i] == 0) ? 1 : 0;
    EXPECT_EQ(radial, 8);

    auto ten = MeshGrid::create(10, 10, 2);
    ASSERT_NE(ten, nullptr);
    const int* table = nullptr;
    EXPECT_EQ(ten->rowLengths(&table), 64);
    // 10 rings plus the centre give 11 rows; the ring length doubles from 16 to 32 to 64 as the
    // radius grows.
    EXPECT_EQ(ten->rows, 11);
    const int expected[11] = {1, 16, 16, 32, 32, 32, 32, 64, 64, 64, 64};
    for (int p = 0; p < 11; ++p)
        EXPECT_EQ(table[p], expected[p]) << "ring " << p;

    // Ring p lies at radius p, point j at angle 2·pi·j/L.
    int v = 1;
    // Vertex 0 is the centre, so the rings start at vertex 1.
    for (int p = 1; p <= 10; ++p) {
        for (int j = 0; j < table[p]; ++j, ++v) {
            const double angle = 2.0 * 3.14159265 * j / table[p];
            EXPECT_NEAR(ten->vertices[3 * v], p * std::cos(angle), 1e-5);
            EXPECT_NEAR(ten->vertices[3 * v + 1], p * std::sin(angle), 1e-5);
        }
    }
    // Centre and rings account for every vertex, with no extra points.
    EXPECT_EQ(v, ten->vertexCount);

    auto many = MeshGrid::create(128, 128, 2);
    ASSERT_NE(many, nullptr);
    // Doubled at rings 1, 3, 7, 15, 30, 60 and 121.
    EXPECT_EQ(many->rowLengths(), 1024);
}

TEST(MeshGrid, LayoutsThatCannotBeBuiltAreRefused)
{
    // The last ones would need gigabytes: more vertices than a 2048 x 2048 grid.
    const int refused[][3] = {{1, 5, 1}, {5, 1, 1}, {0, 0, 1}, {-3, 4, 1}, {1, 5, 3},
                              {0, 0, 2}, {5, -1, 2}, {4, 4, 0}, {4, 4, 7},
                              {2049, 2048, 1}, {20000, 20000, 1}, {2000, 2000, 2}, {2, 3000, 3}, {INT_MAX, INT_MAX, 1}};
    // Each layout is refused twice: create returns nullptr, and a directly constructed grid
    // reports isValid() false and 0 from rowLengths.
    for (const auto& args : refused) {
        EXPECT_EQ(MeshGrid::create(args[0], args[1], args[2]), nullptr)
            << args[0] << " x " << args[1] << " form " << args[2];
        MeshGrid grid(args[0], args[1], args[2]);
        EXPECT_FALSE(grid.isValid());
        EXPECT_EQ(grid.rowLengths(), 0);
    }
}

TEST(MeshGrid, SetHeightStoresTheHeightOnly)
{
    auto grid = MeshGrid::create(3, 3, 1);
    ASSERT_NE(grid, nullptr);
    // Vertex 4 of a 3 × 3 grid is the centre, at (0, 0); only its height changes.
    grid->setHeight(4, 0.25);
    EXPECT_FLOAT_EQ(grid->vertices[3 * 4 + 2], 0.25f);
    EXPECT_FLOAT_EQ(grid->vertices[3 * 4], 0.0f);
    EXPECT_FLOAT_EQ(grid->vertices[3 * 4 + 1], 0.0f);
}

// Hue in degrees of an RGB colour, by the textbook formula.
double hueOf(const std::array<uint8_t, 3>& c)
{
    const double r = c[0], g = c[1], b = c[2];
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx == mn)
        return 0.0;
    double h;
    if (mx == r)
        h = 60.0 * (g - b) / (mx - mn);
    else if (mx == g)
        h = 60.0 * (2.0 + (b - r) / (mx - mn));
    else
        h = 60.0 * (4.0 + (r - g) / (mx - mn));
    // The red branch gives -60…60, so negative hues are wrapped into 0…360.
    return h < 0 ? h + 360.0 : h;
}

double circularDistance(double a, double b)
{
    // Hues wrap at 360, so 359 and 1 are 2 degrees apart, not 358.
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

TEST(MeshGridGradient, HueModeRunsRoundTheColourCircle)
{
    GlObject object;
    // Pure green is hue 120 with full saturation and value. Arguments: base colour, gradient on,
    // mode 1 (hue), and a depth that is only stored here.
    object.computeGradient(0x00ff00, 1, 1, 0.4);
    EXPECT_EQ(object.hue, 120);
    EXPECT_EQ(object.saturation, 255);
    EXPECT_EQ(object.value, 255);
    EXPECT_EQ(object.gradientOn, 1);
    EXPECT_EQ(object.hsvMode, 1);
    EXPECT_DOUBLE_EQ(object.gradientDepth, 0.4);
    EXPECT_EQ(object.gradientTable[0], (std::array<uint8_t, 3>{0, 255, 0}));
    for (int i = 0; i < 512; ++i) {
        // Entry i adds the integer part of i·360/512 degrees to the base hue. Entry 256 adds 180,
        // giving 300; entry 511 adds 359, giving 479 % 360 = 119.
        const double expectedHue = ((i * 360) / 512 + 120) % 360;
        const auto& entry = object.gradientTable[static_cast<size_t>(i)];
        EXPECT_LE(circularDistance(hueOf(entry), expectedHue), 1.0) << "entry " << i;
        // Hue mode keeps saturation and value at full, so every entry has one channel at 255 and
        // one at 0.
        EXPECT_EQ(std::max({entry[0], entry[1], entry[2]}), 255) << "entry " << i;
        EXPECT_EQ(std::min({entry[0], entry[1], entry[2]}), 0) << "entry " << i;
    }
    EXPECT_NEAR(hueOf(object.gradientTable[511]), 119.0, 1.0);
}

TEST(MeshGridGradient, OffOrUnknownModeGivesTheBaseColourEverywhere)
{
    const struct {
        int on;
        int mode;
    } cases[] = {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 4}};
    // Gradient off (on = 0) in any mode, or a mode outside 1…3, makes all 512 entries the base
    // colour.
    for (const auto& c : cases) {
        GlObject object;
        object.computeGradient(0x336699, c.on, c.mode, 1.0);
        for (const auto& entry : object.gradientTable)
            ASSERT_EQ(entry, (std::array<uint8_t, 3>{0x33, 0x66, 0x99})) << "on " << c.on << " mode " << c.mode;
    }
}

TEST(MeshGridGradient, SaturationAndValueModesShiftAndWrapAt256)
{
    // Base: pure blue at half value (v = 128, s = 255, h = 240).
    GlObject object;
    // Mode 3 shifts the value (brightness) by the same i·360/512 steps as the hue mode, with hue
    // and saturation kept.
    object.computeGradient(0x000080, 1, 3, 1.0);
    EXPECT_EQ(object.value, 128);
    for (int i = 0; i < 512; ++i) {
        const int shifted = ((i * 360) / 512 + 128) % 360;
        const int expected = shifted % 256;
        const auto& entry = object.gradientTable[static_cast<size_t>(i)];
        EXPECT_EQ(entry[0], 0);
        EXPECT_EQ(entry[1], 0);
        EXPECT_EQ(entry[2], expected) << "entry " << i;
    }
    // Past full brightness the value starts again from black: 128 + 128 wraps
    // to 0 at entry 183, where holding at 255 would have kept it full.
    EXPECT_EQ(object.gradientTable[182][2], 255);
    EXPECT_EQ(object.gradientTable[183][2], 0);
    // Entry 511 adds 359: 359 + 128 = 487, modulo 360 gives 127, modulo 256 stays 127.
    EXPECT_EQ(object.gradientTable[511][2], (359 + 128) % 360 % 256);

    // Base: a grey (saturation 0) of value 200 turns into ever stronger red,
    // and from saturation 256 on into grey again.
    object.computeGradient(0xc8c8c8, 1, 2, 1.0);
    // A grey has saturation 0, and its hue of 0 is red, so raising the saturation turns it red.
    EXPECT_EQ(object.saturation, 0);
    for (int i = 0; i < 512; ++i) {
        // Entry i has saturation (i·360/512) modulo 256; red stays at the value 200 while green
        // and blue fall to 200·(1 − s/255).
        const int s = (i * 360) / 512 % 256;
        const auto& entry = object.gradientTable[static_cast<size_t>(i)];
        EXPECT_EQ(entry[0], 200);
        EXPECT_NEAR(entry[1], 200.0 * (1.0 - s / 255.0), 1.0) << "entry " << i;
        EXPECT_EQ(entry[1], entry[2]);
    }
}

} // namespace
