// Vertex normals of the drawn surface against the normals of known surfaces.

#include "MeshGrid.h"
#include "SurfaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// One grid to test on: columns, rows and form go unchanged to the MeshGrid constructor, and the
// name labels the test cases.
struct Layout {
    const char* name;
    int columns;
    int rows;
    int form;
};

// gtest prints a parameter through this operator, so a failure names the layout instead of dumping
// its bytes.
std::ostream& operator<<(std::ostream& out, const Layout& layout)
{
    return out << layout.name;
}

// Both suites draw from this table: TiltedPlane takes all three entries, while Paraboloid picks
// entries 0 and 2 by index, so reordering changes which layouts it runs on.
const Layout kLayouts[] = {
    {"rectangle", 9, 6, 1},
    {"circle", 4, 4, 2},
    {"triangle", 8, 8, 3},
};

using Surface = std::function<double(double x, double y)>;

// Builds the grid, then replaces each vertex's height with the surface at that vertex; vertices
// are packed as x, y, z triples, so vertex i has x at 3i and y at 3i + 1.
MeshGrid gridOf(const Layout& layout, const Surface& height)
{
    MeshGrid grid(layout.columns, layout.rows, layout.form);
    for (int i = 0; i < grid.vertexCount; ++i)
        grid.setHeight(i, height(grid.vertices[3 * i], grid.vertices[3 * i + 1]));
    return grid;
}

// The unit normal of the surface s·f, from its gradient, pointing to +z.
void expectNormal(const std::vector<float>& normals, int i, double s, double dfdx, double dfdy)
{
    // The normal of z = s·f is (−s·fx, −s·fy, 1) divided by its length; for s = 1, fx = 0.3, fy =
    // 0.4 the length is √1.25 ≈ 1.118 and the normal comes to (−0.268, −0.358, 0.894).
    const double length = std::sqrt(s * s * (dfdx * dfdx + dfdy * dfdy) + 1.0);
    // The tolerance of 2e-5 leaves room for normals stored as float.
    EXPECT_NEAR(normals[3 * i], -s * dfdx / length, 2e-5) << "vertex " << i;
    EXPECT_NEAR(normals[3 * i + 1], -s * dfdy / length, 2e-5) << "vertex " << i;
    EXPECT_NEAR(normals[3 * i + 2], 1.0 / length, 2e-5) << "vertex " << i;
}

struct PlaneRow {
    double a;     // slope along x
    double b;     // slope along y
    double scale; // height scale of the normals
};

// The parameter pairs a layout with a plane, crossed by Combine below.
class TiltedPlane : public ::testing::TestWithParam<std::tuple<Layout, PlaneRow>> {};

// A plane has one normal, at its edges and corners as inside.
TEST_P(TiltedPlane, EveryVertexHasThePlanesNormal)
{
    const auto& [layout, plane] = GetParam();
    // The constant 0.3 lifts the plane without changing its gradient, so the normal must not
    // depend on the absolute height.
    const MeshGrid grid = gridOf(layout, [&](double x, double y) { return plane.a * x + plane.b * y + 0.3; });
    ASSERT_TRUE(grid.isValid());
    std::vector<float> normals;
    surfaceNormals(grid, plane.scale, normals);
    // Exactly three floats per vertex, with no padding or extra entries.
    ASSERT_EQ(normals.size(), 3u * grid.vertexCount);
    for (int i = 0; i < grid.vertexCount; ++i)
        expectNormal(normals, i, plane.scale, plane.a, plane.b);
}

// 3 layouts × 6 planes give 18 cases; with scale 0 the last plane's expected normal is (0, 0, 1)
// whatever its slopes.
INSTANTIATE_TEST_SUITE_P(Table, TiltedPlane,
                         ::testing::Combine(::testing::ValuesIn(kLayouts),
                                            ::testing::Values(PlaneRow{0.0, 0.0, 1.0}, PlaneRow{0.2, 0.0, 1.0},
                                                              PlaneRow{0.0, -0.5, 1.0}, PlaneRow{0.3, 0.4, 1.0},
                                                              PlaneRow{0.3, 0.4, 25.0}, PlaneRow{-0.01, 0.02, 0.0})),
                         [](const auto& info) {
                             // info.index counts through all combinations, so each name is unique
                             // although the layout names repeat.
                             return std::string(std::get<0>(info.param).name) + "_" + std::to_string(info.index);
                         });

struct ParaboloidRow {
    Layout layout;
    double curvature; // f = c·(x² + y²)
    double scale;
};

// Names the case by layout, curvature and scale in gtest's output.
std::ostream& operator<<(std::ostream& out, const ParaboloidRow& row)
{
    return out << row.layout.name << " c=" << row.curvature << " s=" << row.scale;
}

class Paraboloid : public ::testing::TestWithParam<ParaboloidRow> {};

// Inside a grid each vertex sits amid neighbours that lie symmetric about
// it, and there the normal of a paraboloid comes out exactly.
TEST_P(Paraboloid, InnerVerticesHaveTheNormalOfTheFormula)
{
    const ParaboloidRow row = GetParam();
    const double c = row.curvature;
    const MeshGrid grid = gridOf(row.layout, [&](double x, double y) { return c * (x * x + y * y); });
    std::vector<float> normals;
    surfaceNormals(grid, row.scale, normals);
    int inner = 0;
    int index = 0;
    for (int r = 0; r < grid.rows; ++r) {
        // Vertices are numbered row after row, row r holding rowLengthTable[r] of them; index
        // advances over edge vertices too, so it always stays the vertex number.
        const int length = grid.rowLengthTable[static_cast<size_t>(r)];
        for (int k = 0; k < length; ++k, ++index) {
            // An edge vertex lies in the first or last row or at either end of its row, where its
            // neighbours are one-sided and the exact formula is not expected.
            const bool edge = r == 0 || r == grid.rows - 1 || k == 0
                              || k == length - 1;
            if (edge)
                continue;
            ++inner;
            const double x = grid.vertices[3 * index];
            const double y = grid.vertices[3 * index + 1];
            // The gradient of c·(x² + y²) is (2c·x, 2c·y).
            expectNormal(normals, index, row.scale, 2.0 * c * x, 2.0 * c * y);
        }
    }
    // Keeps a layout that leaves almost nothing to check from passing.
    EXPECT_GT(inner, 10);
}

// The circle layout, entry 1, takes no part here.
INSTANTIATE_TEST_SUITE_P(Table, Paraboloid,
                         ::testing::Values(ParaboloidRow{kLayouts[0], 0.01, 1.0}, ParaboloidRow{kLayouts[0], -0.05, 1.0},
                                           ParaboloidRow{kLayouts[0], 0.002, 40.0},
                                           ParaboloidRow{kLayouts[2], 0.01, 1.0},
                                           ParaboloidRow{kLayouts[2], -0.003, 12.0}));

TEST(SurfaceNormals, TurnedRoundTheyPointDown)
{
    // The saddle f = 0.1·x·y has a gradient that changes across the grid.
    const MeshGrid grid = gridOf(kLayouts[0], [](double x, double y) { return 0.1 * x * y; });
    std::vector<float> up;
    std::vector<float> down;
    surfaceNormals(grid, 3.0, up);
    // The fourth argument −1.0 turns the normals round; EXPECT_EQ asks for the exact negation of
    // each float, not a close one.
    surfaceNormals(grid, 3.0, down, -1.0);
    ASSERT_EQ(up.size(), down.size());
    for (size_t i = 0; i < up.size(); ++i)
        EXPECT_EQ(down[i], -up[i]) << i;
}

TEST(SurfaceNormals, AVertexWithoutATrianglePointsUp)
{
    GlObject lone;
    lone.vertexCount = 2;
    // Only the vertex count and the positions are set.
    lone.vertices = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, -0.5f};
    // Prefilled with one stray 7.0, so the expected result shows the vector is resized to three
    // floats per vertex and overwritten rather than appended to.
    std::vector<float> normals(1, 7.0f);
    surfaceNormals(lone, 1.0, normals);
    EXPECT_EQ(normals, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}));
}

} // namespace
