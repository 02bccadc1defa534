/*
 * Runs the life cycle of a model. The constructor sizes the record arrays, copyFrom takes over
 * parameters and records while dropping any prepared state, and prepare builds harmonics, the
 * resonator bank, per-shape coefficients, transforms and the step engine. releasePrepared and
 * releaseResonators return the prepared state to empty, and allocateResonators refills the bank.
 * Order matters throughout: output files are closed before their records go, and plans are reset
 * before their buffers.
 */
#include "SimulationModel.h"

#include "Diagnostics.h"
#include "ModelValidation.h"
#include "StepArrays.h"
#include "StepEngine.h"
#include "UserInteraction.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <new>
#include <system_error>

SimulationModel::SimulationModel()
    : excitations(static_cast<size_t>(excitationCapacity)),
      outputs(static_cast<size_t>(outputCapacity))
{
}

// Unlike the default constructor, this leaves the record arrays empty; copyFrom sizes them from
// the source's capacities.
SimulationModel::SimulationModel(const SimulationModel& other)
{
    copyFrom(other);
}

SimulationModel::~SimulationModel()
{
    // A recording that ends is complete: owners of shared files read their
    // joined outputs' buffers, so all files are finished before any record goes.
    closeOutputs();
    releasePrepared();
}

void SimulationModel::releasePrepared()
{
    // Plans go before the buffers they were made for.
    fieldPlan.reset();
    ringPlans.clear();
    ringPlanCount = 0;
    fieldIn.reset();
    fieldOut.reset();
    ringIn.reset();
    ringOut.reset();
    // The table belongs to the mesh grid, so the pointer is only forgotten.
    ringLengths = nullptr;
    synthesisTables.clear();
    // The engine object is kept, so a later prepare reuses it.
    if (stepEngine)
        stepEngine->clear();

    harmonics = {};
    releaseResonators();
}

void SimulationModel::releaseResonators()
{
    // Leaves resonatorCount() at 0.
    state = {};
    previousState = {};
    coefA1 = {};
    coefA2 = {};
    coefB = {};
    input = {};
    previousInput = {};
    excitationWeights = {};
    outputWeights = {};
}

int SimulationModel::copyFrom(const SimulationModel& source)
{
    // Self-copy returns at once; otherwise the clears below would wipe the source before it is
    // read.
    if (&source == this)
        return 0;

    for (Excitation& excitation : excitations)
        excitation.suspend();
    excitations.clear();
    // The previous run's files get their last buffered block before the
    // records are replaced.
    closeOutputs();
    outputs.clear();
    releasePrepared();
    // Afterwards prepare returns −2 until setMeshGrid hands over a new grid.
    meshGrid.reset();

    // The diagnostics go back to their initial values rather than being copied.
    lowestFrequency = 1e30;
    highestFrequency = 0.0;
    weightSum = 0.0;
    harmonicCount = 0;

    excitationScale = source.excitationScale;
    discretization = source.discretization;
    shape = source.shape;
    meshVertexCount = source.meshVertexCount;
    harmonicsChoice = source.harmonicsChoice;
    cutoffFrequency = source.cutoffFrequency;
    maxOrderX = source.maxOrderX;
    maxOrderY = source.maxOrderY;
    minOrderX = source.minOrderX;
    minOrderY = source.minOrderY;
    maxHarmonics = source.maxHarmonics;
    meshColumns = source.meshColumns;
    meshRows = source.meshRows;
    fieldColumns = source.fieldColumns;
    fieldRows = source.fieldRows;
    amplification = source.amplification;
    sampleRate = source.sampleRate;
    downsample = source.downsample;
    // Derived from the copied rate rather than copied itself.
    samplePeriod = 1.0 / sampleRate;

    excitationCount = source.excitationCount;
    excitationCapacity = source.excitationCapacity;
    outputCount = source.outputCount;
    outputCapacity = source.outputCapacity;
    // The records are taken from the source array as it is; a capacity that
    // disagrees with it (a damaged file) must not make us read past its end.
    try {
        // max with 0 turns a negative capacity into empty arrays instead of a huge size_t. On
        // bad_alloc both arrays are emptied, and the copy loops below then copy nothing.
        excitations.resize(static_cast<size_t>(std::max(excitationCapacity, 0)));
        outputs.resize(static_cast<size_t>(std::max(outputCapacity, 0)));
    } catch (const std::bad_alloc&) {
        excitations.clear();
        outputs.clear();
    }
    // Copies only the indices both arrays have: extra target records keep their defaults, and
    // extra source records are ignored.
    for (size_t i = 0; i < excitations.size() && i < source.excitations.size(); ++i)
        excitations[i].copyFrom(source.excitations[i]);
    for (size_t i = 0; i < outputs.size() && i < source.outputs.size(); ++i)
        outputs[i].copyFrom(source.outputs[i]);

    waveActive = source.waveActive;
    dispersionActive = source.dispersionActive;
    damping1Active = source.damping1Active;
    damping3Active = source.damping3Active;
    dispersion = source.dispersion;
    wave = source.wave;
    damping1 = source.damping1;
    damping3 = source.damping3;
    radius = source.radius;
    sizeX = source.sizeX;
    sizeY = source.sizeY;
    // The larger side; for example, 6 by 4 gives 6.
    maxSize = sizeX > sizeY ? sizeX : sizeY;
    copyWalls(source);

    // Order limits and the step counter are reset, not copied.
    orderLimitX = 1000;
    orderLimitY = 1000;
    sampleCounter = 0;
    return 0;
}

void SimulationModel::setMeshGrid(std::unique_ptr<MeshGrid> grid)
{
    // The ring plans borrow the old grid's table; they go with it.
    ringLengths = nullptr;
    // The old grid is destroyed here, after ringLengths has stopped pointing into it.
    meshGrid = std::move(grid);
}

int SimulationModel::allocateResonators(int resonators)
{
    const size_t r = static_cast<size_t>(resonators);
    // Release the previous run's arrays first so peak memory stays one bank.
    releaseResonators();
    state.assign(r, 0.0);
    previousState.assign(r, 0.0);
    coefA1.assign(r, 0.0);
    coefA2.assign(r, 0.0);
    coefB.assign(r, 0.0);
    input.assign(r, 0.0);
    previousInput.assign(r, 0.0);
    // Clamping keeps the weight tables no longer than the record arrays. For example,
    // excitationCount 60 with 50 records gives 50 tables, and a negative count gives none.
    const int excitationArrays = std::clamp(excitationCount, 0, static_cast<int>(excitations.size()));
    const int outputArrays = std::clamp(outputCount, 0, static_cast<int>(outputs.size()));
    excitationWeights.assign(static_cast<size_t>(excitationArrays), std::vector<double>(r, 0.0));
    outputWeights.assign(static_cast<size_t>(outputArrays), std::vector<double>(r, 0.0));
    return 0;
}

int SimulationModel::prepare()
{
    if (!meshGrid)
        return -2;

    try {
        if (stepEngine)
            stepEngine->clear();
        computeHarmonics();

        // Held in long long so the product is checked before it could overflow int; for example,
        // 100000 harmonics × 50000 vertices is 5e9.
        long long resonators = harmonicCount;
        if (shape == RoomShape::kCircle)
            resonators *= meshGrid->rows;
        else if (shape != RoomShape::kRectangle && shape != RoomShape::kTriangle)
            resonators *= meshVertexCount;
        // A bank that is too large is reported as out of memory, before anything is allocated.
        if (resonators < 0 || resonators > resonatorLimit(*this))
            return -1;
        allocateResonators(static_cast<int>(resonators));

        if (shape == RoomShape::kRectangle || shape == RoomShape::kTriangle) {
            computeRectangularFrequencies(harmonicCount, harmonics.data());
            // A zero weightSum gives no excitation. For example, weightSum 13 with 900 harmonics
            // gives (13/13)·30/300 = 0.1.
            excitationScale = weightSum > 0.0 ? (13.0 / weightSum) * std::sqrt(static_cast<double>(harmonicCount)) / 300.0 : 0.0;
        } else {
            computeCircularFrequencies(harmonicCount, harmonics.data());
            excitationScale = weightSum > 0.0 ? 45.0 / weightSum : 0.0;
        }

        samplePeriod = 1.0 / sampleRate;
        // True when the highest frequency exceeds half the sample rate. At 22050 Hz with 12000 Hz,
        // 0.5/12000 ≈ 4.17e-5 < 4.54e-5, so the question is asked; Yes raises the rate to 24000.
        if (highestFrequency > 0.0 && 0.5 / highestFrequency < samplePeriod) {
            const UserInteraction::Answer answer = UserInteraction::current().question(
                "Warning !!!",
                "Number of samples per second too low for maximum frequency.\n"
                "Aliasing is possible!\n"
                "Should the sample rate be adjusted automatically?",
                UserInteraction::Yes);
            if (answer == UserInteraction::Yes) {
                samplePeriod = 0.5 / highestFrequency;
                sampleRate = 1.0 / samplePeriod;
            }
        }

        if (shape == RoomShape::kRectangle) {
            if (discretization == Discretization::kImpulseInvariant)
                initRectangularImpulseInvariant();
            else
                initRectangularBilinear();
            computeWallCoupling();
            // On failure the allocated bank stays in place, but −1 is returned.
            if (setUpFieldTransform() != 0)
                return -1;
        } else if (shape == RoomShape::kCircle) {
            const int rings = meshGrid->rows;
            for (int p = 0; p < rings; ++p) {
                // Rings are spaced evenly from 0 to 10: five rings give 0, 2.5, 5, 7.5 and 10, and
                // a single ring sits at 0. p picks the resonator block.
                const double ringRadius = rings > 1 ? 10.0 * p / (rings - 1) : 0.0;
                initCircularRing(ringRadius, p);
            }
            if (setUpRingTransforms() != 0)
                return -1;
        } else if (shape == RoomShape::kTriangle) {
            initTriangular();
            computeWallCoupling();
            if (setUpFieldTransform() != 0)
                return -1;
        }

        // Threads start here, before any step.
        if (!stepEngine)
            stepEngine = std::make_unique<StepEngine>();
        // The thread count is applied before build, so threads exist before any step.
        stepEngine->setThreads(requestedThreads);
        stepEngine->build(*this, stepArrays());
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    } catch (const std::system_error&) {
        // No thread could be started: the reference step still works.
        if (stepEngine)
            stepEngine->clear();
        // prepare still succeeds here, with only the reference step available.
        Diagnostics::print("Fast step: no thread could be started; the reference step runs.\n");
    }

    // Reached on success and after the thread fallback; every error return leaves the counter as
    // it was.
    sampleCounter = 0;
    return 0;
}

void SimulationModel::copyWalls(const SimulationModel& other)
{
    // sameWalls compares exactly these fields, so a wall field added to one must be added to the
    // other.
    reflectionLeft = other.reflectionLeft;
    reflectionRight = other.reflectionRight;
    reflectionTop = other.reflectionTop;
    reflectionBottom = other.reflectionBottom;
    adjust = other.adjust;
    wallModel = other.wallModel;
    absorptionLeft = other.absorptionLeft;
    absorptionRight = other.absorptionRight;
    absorptionTop = other.absorptionTop;
    absorptionBottom = other.absorptionBottom;
    absorptionHypotenuse = other.absorptionHypotenuse;
    absorptionRim = other.absorptionRim;
    absorptionAccuracy = other.absorptionAccuracy;
}

bool SimulationModel::sameWalls(const SimulationModel& other) const
{
    return reflectionLeft == other.reflectionLeft && reflectionRight == other.reflectionRight
        && reflectionTop == other.reflectionTop && reflectionBottom == other.reflectionBottom
        && adjust == other.adjust && wallModel == other.wallModel && absorptionLeft == other.absorptionLeft
        && absorptionRight == other.absorptionRight && absorptionTop == other.absorptionTop
        && absorptionBottom == other.absorptionBottom && absorptionHypotenuse == other.absorptionHypotenuse
        && absorptionRim == other.absorptionRim && absorptionAccuracy == other.absorptionAccuracy;
}

void SimulationModel::setThreadCount(int threads)
{
    // A negative count is treated as 0, meaning all cores.
    requestedThreads = std::max(threads, 0);
    if (stepEngine)
        stepEngine->setThreads(requestedThreads);
}

int SimulationModel::threadCount() const
{
    if (stepEngine)
        return stepEngine->threads();
    // Before the first prepare, reports the request, or the hardware count when none was made.
    return requestedThreads > 0 ? requestedThreads : WorkerPool::hardwareThreads();
}

int SimulationModel::closeOutputs()
{
    if (outputs.empty() || outputCount <= 0)
        return -1;
    // Closes only outputs in use that also have a record.
    const int count = std::min(outputCount, static_cast<int>(outputs.size()));
    for (int i = 0; i < count; ++i)
        outputs[static_cast<size_t>(i)].close();
    return 0;
}
