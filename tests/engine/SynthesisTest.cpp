/*
 * Checks that SimulationModel::synthesize writes the cosine series of the model's state into the
 * mesh heights: one harmonic at a time and all together on rectangle and triangle grids, ring by
 * ring on a circle, and at the vertices where output points sit. Each test builds a model with a
 * fixture, calls prepareOn (0 means success), fills the state, calls synthesize and reads back the
 * z of each vertex through height. cosineSeries recomputes the rectangle and triangle field
 * independently of the engine. setOnly zeroes the whole state before setting one harmonic, so no
 * earlier case leaks into the next.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace enginetest;

namespace {

constexpr double exactPi = std::numbers::pi;

double height(const SimulationModel& model, int vertex)
{
    // Heights are the z of the packed x, y, z triples; the index is widened to size_t before it is
    // multiplied.
    return model.meshGrid->vertices[3 * static_cast<size_t>(vertex) + 2];
}

// The field of the cosine series at grid row r, column c, the grid including
// the walls: orders above 0 count twice, orders beyond the grid not at all.
double cosineSeries(const SimulationModel& model, int r, int c, int columns, int rows)
{
    double sum = 0.0;
    for (int h = 0; h < model.harmonicCount; ++h) {
        const Harmonic& harmonic = model.harmonics[h];
        // A harmonic whose order reaches the grid's column or row count contributes nothing.
        if (harmonic.n >= columns || harmonic.m >= rows)
            continue;
        // Weights: (0, 0) counts 1, (0, 3) or (2, 0) count 2, (2, 3) counts 4.
        const double factor = (harmonic.n ? 2.0 : 1.0) * (harmonic.m ? 2.0 : 1.0);
        // Rows and columns run from 0 to count − 1, so each cosine goes from 1 at one wall to
        // cos(π·order) at the other; the grid needs at least two rows and two columns.
        sum += factor * model.state[h] * std::cos(exactPi * harmonic.m * r / (rows - 1))
            * std::cos(exactPi * harmonic.n * c / (columns - 1));
    }
    return sum;
}

void setOnly(SimulationModel& model, int h, double value)
{
    std::fill(model.state.begin(), model.state.end(), 0.0);
    // A negative h leaves the state all zero.
    if (h >= 0)
        model.state[h] = value;
}

TEST(RectangleSynthesis, SingleHarmonicsDrawTheirCosines)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    // Six columns and five rows: field and mesh must both take exactly this size.
    const int C = 6, Rr = 5;
    ASSERT_EQ(prepareOn(model, C, Rr), 0);
    EXPECT_EQ(model.fieldColumns, C);
    EXPECT_EQ(model.fieldRows, Rr);
    EXPECT_EQ(model.meshColumns, C);
    EXPECT_EQ(model.meshRows, Rr);

    struct Case {
        int m, n;
        double scale; // expected height / (value · cos · cos)
    };
    // For (0, 1) at value 0.7 the expected height is 2·0.7 = 1.4 in column 0 and −1.4 in column 5;
    // for (0, C) and (Rr, 1) scale 0 expects zero at every vertex.
    const Case cases[] = {
        {0, 0, 1.0},      // the constant: the value everywhere
        {0, 1, 2.0},      // +2 on the wall x1 = 0, -2 on the far wall
        {2, 3, 4.0},      // inner orders count twice in both directions
        {0, C - 1, 2.0},  // the highest drawn order counts twice too
        {Rr - 1, C - 1, 4.0},
        {Rr - 1, 0, 2.0},
        {0, C, 0.0},      // beyond the grid: not drawn
        {Rr, 1, 0.0},
    };
    for (const Case& c : cases) {
        // The orders beyond the grid must still be among the model's harmonics, so their absence
        // from the picture is really tested.
        const int h = findHarmonic(model, c.m, c.n);
        ASSERT_GE(h, 0) << "(" << c.m << ", " << c.n << ") not chosen";
        setOnly(model, h, 0.7);
        model.synthesize();
        for (int r = 0; r < Rr; ++r) {
            for (int col = 0; col < C; ++col) {
                const double expected = c.scale * 0.7 * std::cos(exactPi * c.m * r / (Rr - 1))
                    * std::cos(exactPi * c.n * col / (C - 1));
                // The rectangle mesh holds C vertices per row, so row r, column col is vertex r·C
                // + col.
                ASSERT_NEAR(height(model, r * C + col), expected, 1e-6)
                    << "(" << c.m << ", " << c.n << ") at row " << r << " column " << col;
            }
        }
    }
}

TEST(RectangleSynthesis, AllHarmonicsTogetherGiveTheCosineSeries)
{
    for (int shape : {1, 3}) {
        QuietEngine quiet;
        SimulationModel model;
        makeSmallRectangle(model);
        // Shapes 1 and 3 are set directly on the fixture's model; shape 3 gets a square 7 × 7
        // grid.
        model.shape = shape;
        const int C = 7, Rr = shape == 3 ? 7 : 5;
        ASSERT_EQ(prepareOn(model, C, Rr), 0);
        // Seeded by the shape, so each run draws the same state.
        std::mt19937 random(shape);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (double& s : model.state)
            s = value(random);
        // Drawing twice gives the same picture: nothing accumulates.
        model.synthesize();
        model.synthesize();

        int vertex = 0;
        for (int r = 0; r < Rr; ++r) {
            // In shape 3 row r holds r + 1 vertices, 28 in all for seven rows; the rectangle holds
            // 7 × 5 = 35.
            const int rowLength = shape == 3 ? r + 1 : C;
            for (int c = 0; c < rowLength; ++c, ++vertex)
                ASSERT_NEAR(height(model, vertex), cosineSeries(model, r, c, C, Rr), 2e-5)
                    << "shape " << shape << " row " << r << " column " << c;
        }
        // Every vertex is visited exactly once.
        EXPECT_EQ(vertex, model.meshGrid->vertexCount);
    }
}

TEST(CircleSynthesis, RingsDrawTheirAngularSeriesAndTheCentreTheSum)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallCircle(model);
    // High enough for angular orders beyond the points of the inner rings.
    model.sampleRate = 20000.0;
    model.cutoffFrequency = 5000.0;
    const int rings = 4;
    ASSERT_EQ(prepareOn(model, rings, rings), 0);
    const int N = model.harmonicCount;
    // Field row 0 is the centre and rows 1 to rings are the rings.
    const int P = rings + 1;
    ASSERT_EQ(model.fieldRows, P);
    ASSERT_EQ(model.fieldColumns, 32);
    ASSERT_EQ(model.ringPlanCount, 2);
    int largestM = 0;
    for (int h = 0; h < N; ++h)
        largestM = std::max(largestM, model.harmonics[h].m);
    ASSERT_GT(largestM, 32);

    const int* lengths = nullptr;
    // lengths[p] is the number of points on ring p.
    model.meshGrid->rowLengths(&lengths);
    const auto expectSeries = [&](const char* what) {
        // The state holds one block of N values per field row, at p·N + h; at the centre every
        // harmonic counts with weight 1 whatever its angular order, so the centre is the sum of
        // block 0.
        double centre = 0.0;
        for (int h = 0; h < N; ++h)
            centre += model.state[h];
        EXPECT_NEAR(height(model, 0), centre, 1e-5 * (1.0 + std::fabs(centre))) << what;
        int vertex = 1;
        for (int p = 1; p < P; ++p) {
            const int L = lengths[p];
            for (int j = 0; j < L; ++j, ++vertex) {
                double sum = 0.0;
                for (int h = 0; h < N; ++h)
                    sum += model.state[p * N + h] * std::cos(model.harmonics[h].m * 2.0 * exactPi * j / L);
                // The tolerance grows with the size of the sum.
                ASSERT_NEAR(height(model, vertex), sum, 1e-5 * (1.0 + std::fabs(sum))) << what << " ring " << p << " point " << j;
            }
        }
        EXPECT_EQ(vertex, model.meshGrid->vertexCount);
    };

    // m = 0 draws a constant ring, m = L draws like m = 0 on a ring of L points.
    for (int m : {0, 3, 16, 32}) {
        int h = -1;
        // Stops at the first harmonic of order m.
        for (int i = 0; i < N && h < 0; ++i)
            h = model.harmonics[i].m == m ? i : -1;
        ASSERT_GE(h, 0) << "no harmonic of angular order " << m;
        std::fill(model.state.begin(), model.state.end(), 0.0);
        for (int p = 0; p < P; ++p)
            model.state[p * N + h] = 0.5 + p;
        model.synthesize();
        expectSeries("single harmonic");
    }

    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (double& s : model.state)
        s = value(random);
    model.synthesize();
    expectSeries("all harmonics");
}

// An output point on a vertex of the mesh records what is drawn there.
TEST(CircleSynthesis, OutputsOnVerticesHearTheDrawnField)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallCircle(model);
    const int rings = 4;
    const int P = rings + 1;
    struct Place {
        int ring, point;
    };
    const Place places[] = {{1, 3}, {2, 11}, {3, 0}, {3, 21}};
    model.outputCount = 4;
    for (int o = 0; o < 4; ++o) {
        // The phase 2π·j/L puts output o on point j of its ring, taking 16 points on rings 1 and 2
        // and 32 on ring 3; the radius 10·ring/(P − 1) puts ring 4 at 10.
        const int L = o == 0 || o == 1 ? 16 : 32;
        model.outputs[o].radius = 10.0 * places[o].ring / (P - 1);
        model.outputs[o].phase = 2.0 * exactPi * places[o].point / L;
    }
    model.excitationCount = 1;
    Excitation& e = model.excitations[0];
    e.impulse = true;
    e.radius = 6.3;
    e.phase = 0.8;
    ASSERT_EQ(prepareOn(model, rings, rings), 0);
    const int N = model.harmonicCount;
    // N·(P + 1) resonators; the recorded value below sums the weights over all of them.
    ASSERT_EQ(model.resonatorCount(), N * (P + 1));

    // The impulse is delivered in the first step only; with the flag cleared, 37 more steps let it
    // spread before synthesize draws the field.
    e.deliveryFlags = Excitation::DeliveringImpulse;
    const double one = 1.0;
    model.step(&one);
    e.deliveryFlags = 0;
    for (int k = 0; k < 37; ++k)
        model.step(&one);
    model.synthesize();

    const int* lengths = nullptr;
    model.meshGrid->rowLengths(&lengths);
    double loudest = 0.0;
    for (int o = 0; o < 4; ++o) {
        // Vertex 0 is the centre and the rings follow one another, so ring q, point j is vertex 1
        // + lengths[1] + … + lengths[q − 1] + j.
        int vertex = 1;
        for (int p = 1; p < places[o].ring; ++p)
            vertex += lengths[p];
        vertex += places[o].point;
        double recorded = 0.0;
        for (int r = 0; r < model.resonatorCount(); ++r)
            recorded += model.outputWeights[o][r] * model.state[r];
        EXPECT_NEAR(recorded, height(model, vertex), 1e-5 * (1.0 + std::fabs(recorded))) << "output " << o;
        loudest = std::max(loudest, std::fabs(recorded));
    }
    // The field must have reached at least one output, so the comparisons are not between zeros.
    EXPECT_GT(loudest, 1e-3);
}

} // namespace
