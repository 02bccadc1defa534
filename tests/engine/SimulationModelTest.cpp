// The model's parameters, copying, and the preparation up to its harmonics.

#include "BesselTables.h"
#include "SimulationModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A default model describes a 6 x 6 room sampled at 22050 Hz that is not yet prepared: it has no
// harmonics and no mesh grid. maxSize already equals the larger side, 6. samplePeriod and
// cutoffFrequency are compared with DOUBLE_EQ because they are computed quotients, while the other
// values are stored literals and compared exactly.
TEST(SimulationModelDefaults, DescribeTheStandardRoom)
{
    const SimulationModel model;
    EXPECT_EQ(model.shape, 1);
    EXPECT_EQ(model.sizeX, 6.0);
    EXPECT_EQ(model.sizeY, 6.0);
    EXPECT_EQ(model.maxSize, 6.0);
    EXPECT_EQ(model.sampleRate, 22050.0);
    EXPECT_DOUBLE_EQ(model.samplePeriod, 1.0 / 22050.0);
    EXPECT_DOUBLE_EQ(model.cutoffFrequency, 11022.795);
    EXPECT_EQ(model.wave, 126573.98);
    EXPECT_EQ(model.excitationCount, 1);
    EXPECT_EQ(model.outputCount, 0);
    EXPECT_EQ(model.excitations.size(), 50u);
    EXPECT_EQ(model.outputs.size(), 150u);
    EXPECT_EQ(model.maxHarmonics, 999999);
    EXPECT_EQ(model.maxOrderX, 512);
    EXPECT_EQ(model.discretization, 1);
    EXPECT_EQ(model.adjust, 0.5);
    EXPECT_EQ(model.reflectionLeft, 1.0);
    EXPECT_EQ(model.harmonicCount, 0);
    EXPECT_FALSE(model.meshGrid);
}

// Sets many parameters away from the defaults pinned in the first test. A copy that failed to take
// over one of them would then still show the default and be caught by expectSameParameters.
SimulationModel changedModel()
{
    SimulationModel source;
    source.shape = 3;
    source.waveActive = false;
    source.wave = 1000.0;
    source.dispersionActive = true;
    source.dispersion = 0.5;
    source.damping1Active = true;
    source.damping1 = 1.5;
    source.damping3Active = true;
    source.damping3 = 0.2;
    source.sizeX = 3.0;
    source.sizeY = 3.0;
    source.radius = 0.7;
    source.minOrderX = 1;
    source.maxOrderX = 40;
    source.minOrderY = 2;
    source.maxOrderY = 30;
    source.maxHarmonics = 1234;
    source.harmonicsChoice = 2;
    // sampleRate changes here while samplePeriod is left at its default 1/22050, so a copy that
    // took samplePeriod over verbatim would fail the derived check in expectSameParameters.
    source.sampleRate = 8000.0;
    source.cutoffFrequency = 3000.0;
    source.downsample = 4;
    source.amplification = 2.5;
    source.discretization = 2;
    source.excitationCount = 3;
    source.outputCount = 2;
    source.reflectionLeft = 0.5;
    source.reflectionRight = 0.6;
    source.reflectionTop = -0.7;
    source.reflectionBottom = 0.8;
    source.adjust = 0.25;
    source.excitationScale = 7.0;
    // The copy test expects orderLimitX to be 1000 after copyFrom, not 12, so this value is not
    // taken from the source.
    source.orderLimitX = 12;
    // These element edits change no array size, and expectSameParameters compares only sizes, so
    // they are not checked against the copy.
    source.excitations[4].x = 1.25;
    source.outputs[7].fileName = "other.wav";
    return source;
}

// Checks each parameter a copy must carry, field by field, against the source.
void expectSameParameters(const SimulationModel& copy, const SimulationModel& source)
{
    EXPECT_EQ(copy.shape, source.shape);
    EXPECT_EQ(copy.waveActive, source.waveActive);
    EXPECT_EQ(copy.wave, source.wave);
    EXPECT_EQ(copy.dispersionActive, source.dispersionActive);
    EXPECT_EQ(copy.dispersion, source.dispersion);
    EXPECT_EQ(copy.damping1Active, source.damping1Active);
    EXPECT_EQ(copy.damping1, source.damping1);
    EXPECT_EQ(copy.damping3Active, source.damping3Active);
    EXPECT_EQ(copy.damping3, source.damping3);
    EXPECT_EQ(copy.sizeX, source.sizeX);
    EXPECT_EQ(copy.sizeY, source.sizeY);
    EXPECT_EQ(copy.radius, source.radius);
    EXPECT_EQ(copy.minOrderX, source.minOrderX);
    EXPECT_EQ(copy.maxOrderX, source.maxOrderX);
    EXPECT_EQ(copy.minOrderY, source.minOrderY);
    EXPECT_EQ(copy.maxOrderY, source.maxOrderY);
    EXPECT_EQ(copy.maxHarmonics, source.maxHarmonics);
    EXPECT_EQ(copy.harmonicsChoice, source.harmonicsChoice);
    EXPECT_EQ(copy.sampleRate, source.sampleRate);
    // samplePeriod is checked against 1/sampleRate rather than the source's own field.
    // changedModel sets sampleRate to 8000 without touching samplePeriod, so copying must derive
    // 1/8000 from the rate.
    EXPECT_EQ(copy.samplePeriod, 1.0 / source.sampleRate);
    EXPECT_EQ(copy.cutoffFrequency, source.cutoffFrequency);
    EXPECT_EQ(copy.downsample, source.downsample);
    EXPECT_EQ(copy.amplification, source.amplification);
    EXPECT_EQ(copy.discretization, source.discretization);
    EXPECT_EQ(copy.excitationCount, source.excitationCount);
    EXPECT_EQ(copy.outputCount, source.outputCount);
    EXPECT_EQ(copy.reflectionLeft, source.reflectionLeft);
    EXPECT_EQ(copy.reflectionRight, source.reflectionRight);
    EXPECT_EQ(copy.reflectionTop, source.reflectionTop);
    EXPECT_EQ(copy.reflectionBottom, source.reflectionBottom);
    EXPECT_EQ(copy.adjust, source.adjust);
    EXPECT_EQ(copy.excitationScale, source.excitationScale);
    // Only the lengths of the excitation and output arrays are compared, not their elements.
    EXPECT_EQ(copy.excitations.size(), source.excitations.size());
    EXPECT_EQ(copy.outputs.size(), source.outputs.size());
}

TEST(SimulationModelCopy, TakesOverParametersAndDropsPreparedState)
{
    CapturedDiagnostics quiet;
    const SimulationModel source = changedModel();

    SimulationModel target;
    // The target is prepared first so that it really holds harmonics, state and a grid; the checks
    // after copyFrom then show that copying discards them.
    target.setMeshGrid(MeshGrid::create(4, 4, 1));
    ASSERT_EQ(target.prepare(), 0);
    ASSERT_GT(target.harmonicCount, 0);

    // copyFrom returns 0 here; afterwards every prepared value is back at its starting point, and
    // the frequency bounds restart at 1e30 and 0.
    EXPECT_EQ(target.copyFrom(source), 0);
    expectSameParameters(target, source);
    EXPECT_EQ(target.harmonicCount, 0);
    EXPECT_TRUE(target.harmonics.empty());
    EXPECT_TRUE(target.state.empty());
    EXPECT_FALSE(target.meshGrid);
    EXPECT_EQ(target.sampleCounter, 0);
    EXPECT_EQ(target.lowestFrequency, 1e30);
    EXPECT_EQ(target.highestFrequency, 0.0);
    EXPECT_EQ(target.weightSum, 0.0);
    EXPECT_EQ(target.orderLimitX, 1000);
    // maxSize is derived from the copied sizes, 3 x 3 giving 3; the source itself still holds the
    // default 6 because changedModel never updates it.
    EXPECT_EQ(target.maxSize, 3.0);

    // The copy constructor must carry the same parameters as copyFrom.
    const SimulationModel constructed(source);
    expectSameParameters(constructed, source);
}

TEST(SimulationModelCopy, MaxSizeIsTheLargerSide)
{
    struct Case {
        double x, y, expected;
    };
    // One taller, one wider and one square room: 4 x 7 gives 7, 9 x 2 gives 9, and 5 x 5 gives 5.
    for (const Case c : {Case{4.0, 7.0, 7.0}, Case{9.0, 2.0, 9.0}, Case{5.0, 5.0, 5.0}}) {
        SimulationModel source;
        source.sizeX = c.x;
        source.sizeY = c.y;
        SimulationModel copy;
        copy.copyFrom(source);
        EXPECT_EQ(copy.maxSize, c.expected) << c.x << " x " << c.y;
    }
}

TEST(SimulationModelPrepare, NeedsAMeshGrid)
{
    SimulationModel model;
    // Without a mesh grid prepare fails with -2 and leaves the model without harmonics.
    EXPECT_EQ(model.prepare(), -2);
    EXPECT_EQ(model.harmonicCount, 0);
    EXPECT_TRUE(model.harmonics.empty());
}

// A 1 x 0.8 room with a 2000 Hz cut-off, 8000 Hz rate and an 8 x 8 grid. Every per-harmonic array
// (state, coefA1, each excitation weight row) must hold one entry per harmonic. There must be one
// weight row for the single default excitation and one output weight set per output.
TEST(SimulationModelPrepare, SizesTheResonatorBankAndScalesExcitations)
{
    CapturedDiagnostics quiet;
    SimulationModel model;
    model.sizeX = 1.0;
    model.sizeY = 0.8;
    model.cutoffFrequency = 2000.0;
    model.sampleRate = 8000.0;
    model.outputCount = 2;
    model.setMeshGrid(MeshGrid::create(8, 8, 1));
    ASSERT_EQ(model.prepare(), 0);

    const int n = model.harmonicCount;
    ASSERT_GT(n, 10);
    EXPECT_EQ(model.state.size(), static_cast<size_t>(n));
    EXPECT_EQ(model.coefA1.size(), static_cast<size_t>(n));
    ASSERT_EQ(model.excitationWeights.size(), 1u);
    EXPECT_EQ(model.excitationWeights[0].size(), static_cast<size_t>(n));
    EXPECT_EQ(model.outputWeights.size(), 2u);
    // The scale follows (13 / weightSum) * sqrt(n) / 300; for instance n = 16 and weightSum = 2
    // would give 6.5 * 4 / 300, about 0.0867.
    EXPECT_DOUBLE_EQ(model.excitationScale, (13.0 / model.weightSum) * std::sqrt(double(n)) / 300.0);
    // prepare recomputes samplePeriod from the sampleRate set above and starts the step counter at
    // 0.
    EXPECT_EQ(model.samplePeriod, 1.0 / 8000.0);
    EXPECT_EQ(model.sampleCounter, 0);
}

TEST(SimulationModelPrepare, SilentModelHasZeroScale)
{
    CapturedDiagnostics quiet;
    struct Case {
        int shape;
        double cutoff;
    };
    // A cut-off of 0 admits nothing; the scale must not divide by zero.
    for (const Case c : {Case{1, 0.0}, Case{2, 0.0}, Case{3, 0.0}}) {
        SimulationModel model;
        model.shape = c.shape;
        model.cutoffFrequency = c.cutoff;
        // The grid is created with the case's shape as its third argument, matching the room being
        // prepared.
        model.setMeshGrid(MeshGrid::create(4, 4, c.shape));
        ASSERT_EQ(model.prepare(), 0) << c.shape;
        EXPECT_EQ(model.harmonicCount, 0);
        // With n = 0 the formula would divide by a weightSum of 0, so the scale is expected to be
        // exactly 0 instead.
        EXPECT_EQ(model.excitationScale, 0.0);
    }
}

// A cut-off of 15000 Hz exceeds half the default rate (22050 / 2 = 11025), so prepare asks exactly
// once whether to adjust. The scripted interaction records the question and supplies the answer.
// On Yes the rate becomes twice the highest harmonic frequency found; on No it stays at 22050.
TEST(SimulationModelPrepare, AliasingQuestionAdjustsOnlyOnYes)
{
    CapturedDiagnostics quiet;
    for (const UserInteraction::Answer answer : {UserInteraction::Yes, UserInteraction::No}) {
        ScriptedInteraction interaction;
        interaction.answer = answer;
        SimulationModel edited;
        edited.cutoffFrequency = 15000.0;
        edited.sizeX = edited.sizeY = 1.0;
        SimulationModel running;
        // prepare runs on a copy, and the final check shows that the edited model's rate is
        // unaffected by any adjustment.
        running.copyFrom(edited);
        running.setMeshGrid(MeshGrid::create(4, 4, 1));
        ASSERT_EQ(running.prepare(), 0);

        ASSERT_EQ(interaction.questions.size(), 1u);
        EXPECT_EQ(interaction.questions[0],
                  "Warning !!!|Number of samples per second too low for maximum frequency.\n"
                  "Aliasing is possible!\nShould the sample rate be adjusted automatically?");
        // The highest harmonic lies just under the 15000 Hz cut-off, which bounds the adjusted
        // rate to just under 30000.
        ASSERT_GT(running.highestFrequency, 14900.0);
        ASSERT_LE(running.highestFrequency, 15000.0);
        if (answer == UserInteraction::Yes) {
            EXPECT_DOUBLE_EQ(running.sampleRate, 2 * running.highestFrequency);
            EXPECT_DOUBLE_EQ(running.samplePeriod, 0.5 / running.highestFrequency);
        } else {
            EXPECT_EQ(running.sampleRate, 22050.0);
            EXPECT_EQ(running.samplePeriod, 1.0 / 22050.0);
        }
        EXPECT_EQ(edited.sampleRate, 22050.0);
    }
}

// The default cut-off 11022.795 Hz is below 22050 / 2 = 11025, so no question is asked.
TEST(SimulationModelPrepare, NoQuestionWhenTheRateSuffices)
{
    CapturedDiagnostics quiet;
    ScriptedInteraction interaction;
    SimulationModel model;
    model.sizeX = model.sizeY = 1.0;
    model.setMeshGrid(MeshGrid::create(4, 4, 1));
    ASSERT_EQ(model.prepare(), 0);
    EXPECT_TRUE(interaction.questions.empty());
}

TEST(SimulationModelOutputs, CloseOutputsWithoutOutputsFails)
{
    SimulationModel model;
    // With outputCount 0 closeOutputs reports -1; with one output it succeeds with 0.
    EXPECT_EQ(model.closeOutputs(), -1);
    model.outputCount = 1;
    EXPECT_EQ(model.closeOutputs(), 0);
}

// Published zeros (Abramowitz & Stegun, table 9.5) and values of J_{m+1} there.
TEST(BesselTables, AgreeWithPublishedZeros)
{
    struct Case {
        int m, n;
        double zero;
    };
    // Each table entry holds a zero rounded to five decimals, so every expected value is rounded
    // the same way before the exact comparison; 2.404825558, for example, becomes 2.40483.
    const Case cases[] = {
        {0, 0, 2.404825558}, {0, 1, 5.520078110}, {0, 2, 8.653727913}, {0, 9, 30.634606468},
        {1, 0, 3.831705970}, {1, 1, 7.015586670}, {2, 0, 5.135622302}, {5, 0, 8.771483816},
        {10, 0, 14.475500686}, {3, 4, 19.409415226},
    };
    for (const Case& c : cases)
        EXPECT_EQ(besselZeros[c.m][c.n], std::round(c.zero * 1e5) / 1e5) << c.m << "," << c.n;

    // pi*J1(j01)^2 with J1(j01) = 0.5191474973; (pi/2)*J2(j11)^2 with J2(j11) = 0.4027593957.
    EXPECT_EQ(besselNorms[0][0], std::round(3.14159265358979 * 0.5191474973 * 0.5191474973 * 1e5) / 1e5);
    EXPECT_EQ(besselNorms[1][0], 0.25481);
}

TEST(BesselTables, ZerosIncreaseAndInterlaceOverTheWholeTable)
{
    // Walks the whole square table. Each zero of order m must exceed m, each norm must be
    // positive, and jn (the POSIX Bessel function) must nearly vanish at the zero. Successive
    // zeros of one order must lie more than 3 apart.
    for (int m = 0; m < besselTableSize; ++m) {
        for (int n = 0; n < besselTableSize; ++n) {
            ASSERT_GT(besselZeros[m][n], m) << m << "," << n;
            ASSERT_GT(besselNorms[m][n], 0.0) << m << "," << n;
            ASSERT_NEAR(jn(m, besselZeros[m][n]), 0.0, 1e-4) << m << "," << n;
            if (n > 0) {
                ASSERT_GT(besselZeros[m][n] - besselZeros[m][n - 1], 3.0) << m << "," << n;
            }
            // The bounds keep both m + 1 and n + 1 inside the table.
            if (m + 1 < besselTableSize && n + 1 < besselTableSize) {
                // j_{m,n} < j_{m+1,n} < j_{m,n+1}
                ASSERT_LT(besselZeros[m][n], besselZeros[m + 1][n]);
                ASSERT_LT(besselZeros[m + 1][n], besselZeros[m][n + 1]);
            }
        }
    }
}

} // namespace
