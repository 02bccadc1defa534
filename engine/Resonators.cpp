// The resonator bank: one second-order recursion per harmonic (and ring),
// the wall coupling of rectangles and triangles, and the time step.

#include "Diagnostics.h"
#include "SimulationModel.h"
#include "StepArrays.h"
#include "StepEngine.h"
#include "WallFeeds.h"

#include <algorithm>
#include <cmath>

namespace {

// Length of every wall array: orders stay below it.
constexpr int wallLength = 1000;

// Returns the sign (−1)^order: +1 for even orders and −1 for odd ones, so order 3 gives −1. The
// right and bottom walls use it to weight a harmonic's contribution by the parity of the other
// order.
inline double alternating(int order)
{
    return (order & 1) ? -1.0 : 1.0;
}

} // namespace

// True only when all twelve wall arrays hold exactly wallLength entries. prepareWallArrays() sizes
// them this way, so a false result marks a model whose walls were never prepared.
// updateWallCoupling(), stepArrays() and the reference step all rely on this to skip wall work.
bool SimulationModel::wallArraysReady() const
{
    return wallSumLeft.size() == wallLength && wallSumRight.size() == wallLength
        && wallSumTop.size() == wallLength && wallSumBottom.size() == wallLength
        && wallFeedLeft.size() == wallLength && wallFeedRight.size() == wallLength
        && wallFeedTop.size() == wallLength && wallFeedBottom.size() == wallLength
        && wallCoefLeft.size() == wallLength && wallCoefRight.size() == wallLength
        && wallCoefTop.size() == wallLength && wallCoefBottom.size() == wallLength;
}

// Reads the orders in use from the first harmonicCount harmonics, never past the end of the list.
// For example, a largest n of 12 and a largest m of 7 give 13 x-orders and 8 y-orders. An empty
// list leaves both maxima at −1, which makes zero orders.
void SimulationModel::prepareWallArrays()
{
    int largestN = -1;
    int largestM = -1;
    for (int h = 0; h < harmonicCount && h < static_cast<int>(harmonics.size()); ++h) {
        largestN = std::max(largestN, harmonics[static_cast<size_t>(h)].n);
        largestM = std::max(largestM, harmonics[static_cast<size_t>(h)].m);
    }
    wallOrdersX = std::clamp(largestN + 1, 0, wallLength);
    wallOrdersY = std::clamp(largestM + 1, 0, wallLength);

    // Allocates only on the first call, or after the sizes have changed. A repeated call keeps the
    // sums and feeds and never allocates.
    if (!wallArraysReady()) {
        for (std::vector<double>* wall : {&wallSumLeft, &wallSumRight, &wallSumTop, &wallSumBottom,
                                          &wallFeedLeft, &wallFeedRight, &wallFeedTop, &wallFeedBottom,
                                          &wallCoefLeft, &wallCoefRight, &wallCoefTop, &wallCoefBottom})
            wall->assign(wallLength, 0.0);
    }
    // The coefficients are cleared on every call because computeWallCouplingBilinear() accumulates
    // harmonic counts into them with +=.
    std::fill(wallCoefLeft.begin(), wallCoefLeft.end(), 0.0);
    std::fill(wallCoefRight.begin(), wallCoefRight.end(), 0.0);
    std::fill(wallCoefTop.begin(), wallCoefTop.end(), 0.0);
    std::fill(wallCoefBottom.begin(), wallCoefBottom.end(), 0.0);
}

// A factor of 1.0 yields a zero coefficient and no feedback, because every coupling formula uses
// the factor minus one.
SimulationModel::ReflectionFactors SimulationModel::reflectionFactors() const
{
    // Absorbing walls act through the decay of each harmonic: no wall feeds back.
    if (wallModel != WallModel::kReflection)
        return {1.0, 1.0, 1.0, 1.0};
    return {reflectionLeft, reflectionRight, reflectionTop, reflectionBottom};
}

// Every left and right order m below Y gets (r−1)/X, and every top and bottom order n below X gets
// (r−1)/Y. For example, r = 0.8 with X = 10 gives −0.02.
void SimulationModel::computeWallCouplingImpulseInvariant()
{
    prepareWallArrays();
    const auto [reflectionLeft, reflectionRight, reflectionTop, reflectionBottom] = reflectionFactors();
    const int X = wallOrdersX;
    const int Y = wallOrdersY;
    for (int m = 0; m < Y; ++m) {
        wallCoefLeft[static_cast<size_t>(m)] = (reflectionLeft - 1.0) / X;
        wallCoefRight[static_cast<size_t>(m)] = (reflectionRight - 1.0) / X;
    }
    for (int n = 0; n < X; ++n) {
        wallCoefTop[static_cast<size_t>(n)] = (reflectionTop - 1.0) / Y;
        wallCoefBottom[static_cast<size_t>(n)] = (reflectionBottom - 1.0) / Y;
    }
    // When false, the step skips the wall feed and simply zeroes the inputs. It is true only when
    // some factor lies below 1.
    wallFeedback = reflectionLeft < 1.0 || reflectionRight < 1.0 || reflectionTop < 1.0 || reflectionBottom < 1.0;
}

// The first pass stores 2·adjust for each harmonic at an order. The second pass turns each nonzero
// count c into (|r|−1)/(6·c·Y) for left and right, and into (|r|−1)/(6·c·X) for top and bottom.
// For example, three harmonics with m = 2, adjust = 1, r = 0.5 and Y = 4 give c = 6 and a
// coefficient of −0.5/144 ≈ −0.0035.
void SimulationModel::computeWallCouplingBilinear()
{
    prepareWallArrays();
    const auto [reflectionLeft, reflectionRight, reflectionTop, reflectionBottom] = reflectionFactors();
    const int X = wallOrdersX;
    const int Y = wallOrdersY;
    // First count the harmonics touching each wall order (weighted by 2·adjust).
    for (int h = 0; h < harmonicCount && h < static_cast<int>(harmonics.size()); ++h) {
        const Harmonic& harmonic = harmonics[static_cast<size_t>(h)];
        if (harmonic.m < wallLength) {
            wallCoefLeft[static_cast<size_t>(harmonic.m)] += 2.0 * adjust;
            wallCoefRight[static_cast<size_t>(harmonic.m)] += 2.0 * adjust;
        }
        if (harmonic.n < wallLength) {
            wallCoefTop[static_cast<size_t>(harmonic.n)] += 2.0 * adjust;
            wallCoefBottom[static_cast<size_t>(harmonic.n)] += 2.0 * adjust;
        }
    }
    for (int m = 0; m < Y; ++m) {
        const size_t i = static_cast<size_t>(m);
        // Orders that no harmonic touches keep 0, so the division never sees a zero count.
        if (wallCoefLeft[i] != 0.0)
            wallCoefLeft[i] = (std::fabs(reflectionLeft) - 1.0) / (6.0 * wallCoefLeft[i] * Y);
        if (wallCoefRight[i] != 0.0)
            wallCoefRight[i] = (std::fabs(reflectionRight) - 1.0) / (6.0 * wallCoefRight[i] * Y);
    }
    for (int n = 0; n < X; ++n) {
        const size_t i = static_cast<size_t>(n);
        if (wallCoefTop[i] != 0.0)
            wallCoefTop[i] = (std::fabs(reflectionTop) - 1.0) / (6.0 * wallCoefTop[i] * X);
        if (wallCoefBottom[i] != 0.0)
            wallCoefBottom[i] = (std::fabs(reflectionBottom) - 1.0) / (6.0 * wallCoefBottom[i] * X);
    }
    wallFeedback = reflectionLeft < 1.0 || reflectionRight < 1.0 || reflectionTop < 1.0 || reflectionBottom < 1.0;
}

// The bilinear coefficients are chosen only for a rectangle whose discretization is not
// impulse-invariant.
void SimulationModel::computeWallCoupling()
{
    // A triangle's coefficients are impulse-invariant whatever update it runs.
    if (shape == RoomShape::kRectangle && discretization != Discretization::kImpulseInvariant)
        computeWallCouplingBilinear();
    else
        computeWallCouplingImpulseInvariant();
}

// Re-derives the orders and coefficients from the current harmonics and reflection factors. It
// returns without effect for a circle or an unprepared model.
void SimulationModel::updateWallCoupling()
{
    // Walls exist only for a prepared rectangle or triangle; prepare makes
    // their arrays, so recomputing them never allocates.
    if ((shape != RoomShape::kRectangle && shape != RoomShape::kTriangle) || !wallArraysReady())
        return;
    computeWallCoupling();
}

// Returns 0 without an input buffer. Otherwise it returns the shorter of the two lists, so that
// inputs[e], excitationWeights[e] and excitations[e] all exist.
int SimulationModel::excitationArrayCount(const double* inputs) const
{
    if (!inputs)
        return 0;
    return static_cast<int>(std::min(excitationWeights.size(), excitations.size()));
}

// Requires count to be no larger than excitations.size(). Returns true as soon as one excitation
// has a nonzero deliveryFlags.
bool SimulationModel::anyExcitationDelivering(int count) const
{
    for (int e = 0; e < count; ++e) {
        if (excitations[static_cast<size_t>(e)].deliveryFlags != 0)
            return true;
    }
    return false;
}

// Adds weight·sample to the first `resonators` inputs; for example, a weight of 0.5 and a sample
// of 0.2 add 0.1. The caller must set the inputs beforehand, since this only adds. A weight array
// shorter than the bank is skipped entirely.
void SimulationModel::addExcitationInputs(const double* inputs, int count, int resonators)
{
    for (int e = 0; e < count; ++e) {
        const std::vector<double>& weights = excitationWeights[static_cast<size_t>(e)];
        if (static_cast<int>(weights.size()) < resonators)
            continue;
        const double sample = inputs[e];
        for (int r = 0; r < resonators; ++r)
            input[static_cast<size_t>(r)] += weights[static_cast<size_t>(r)] * sample;
    }
}

// Adds the harmonic's fresh state to the four wall sums at its orders. For example, n = 0, m = 3
// and a state of 0.8 give v = 0.4. Left[3] and top[0] get +0.4, right[3] gets +0.4 because n is
// even, and bottom[0] gets −0.4 because m is odd. Harmonics with an order of 1000 or more
// contribute nothing.
void SimulationModel::accumulateWallSums(int harmonic)
{
    const Harmonic& h = harmonics[static_cast<size_t>(harmonic)];
    if (h.m >= wallLength || h.n >= wallLength)
        return;
    double v = state[static_cast<size_t>(harmonic)];
    // Order 0 appears once in the cosine series of the wall, the others twice.
    if (h.n == 0)
        v *= 0.5;
    if (h.m == 0)
        v *= 0.5;
    const size_t m = static_cast<size_t>(h.m);
    const size_t n = static_cast<size_t>(h.n);
    wallSumLeft[m] += v;
    wallSumTop[n] += v;
    wallSumRight[m] += alternating(h.n) * v;
    wallSumBottom[n] += alternating(h.m) * v;
}

// Overwrites each input instead of adding to it, using the same signs as accumulateWallSums().
// Harmonics outside the wall arrays receive 0.
void SimulationModel::feedWallsToInputs(int count)
{
    for (int h = 0; h < count; ++h) {
        const Harmonic& harmonic = harmonics[static_cast<size_t>(h)];
        if (harmonic.m >= wallLength || harmonic.n >= wallLength) {
            input[static_cast<size_t>(h)] = 0.0;
            continue;
        }
        const size_t m = static_cast<size_t>(harmonic.m);
        const size_t n = static_cast<size_t>(harmonic.n);
        input[static_cast<size_t>(h)] = wallFeedLeft[m] + wallFeedTop[n] + alternating(harmonic.n) * wallFeedRight[m]
            + alternating(harmonic.m) * wallFeedBottom[n];
    }
}

// These are raw pointers into the vectors. They stay valid only as long as none of the wall
// vectors is resized.
wallfeeds::Walls SimulationModel::wallArrays()
{
    return {wallSumLeft.data(), wallSumRight.data(), wallSumTop.data(), wallSumBottom.data(),
            wallFeedLeft.data(), wallFeedRight.data(), wallFeedTop.data(), wallFeedBottom.data(),
            wallCoefLeft.data(), wallCoefRight.data(), wallCoefTop.data(), wallCoefBottom.data(),
            wallOrdersX, wallOrdersY};
}

void SimulationModel::computeImpulseInvariantWallFeed()
{
    wallfeeds::impulseInvariant(wallArrays());
}

void SimulationModel::computeBilinearWallFeed()
{
    wallfeeds::bilinearDoubleLoop(wallArrays());
}

// Each output receives exactly one sample per call. An output whose weights are shorter than
// start+count receives 0, and so does every output when count is 0.
void SimulationModel::deliverOutputs(int count)
{
    const int outputArrays = static_cast<int>(std::min(outputWeights.size(), outputs.size()));
    const int resonators = resonatorCount();
    // The block start is honoured only if it fits inside the bank. For example, a start of 5, a
    // count of 10 and 12 resonators give 15 > 12, so the block starts at 0.
    const int start = (outputBlockStart >= 0 && outputBlockStart + count <= resonators) ? outputBlockStart : 0;
    for (int o = 0; o < outputArrays; ++o) {
        const std::vector<double>& weights = outputWeights[static_cast<size_t>(o)];
        double value = 0.0;
        if (static_cast<int>(weights.size()) >= start + count) {
            for (int h = start; h < start + count; ++h)
                value += weights[static_cast<size_t>(h)] * state[static_cast<size_t>(h)];
        }
        outputs[static_cast<size_t>(o)].putSample(value);
    }
}

// Collects raw pointers for the step engine. The first failed check sets `unusable` and returns
// with the remaining fields at their defaults. Any resize of a bank or weight vector invalidates
// the result.
StepArrays SimulationModel::stepArrays()
{
    StepArrays a;
    a.shape = shape;
    a.discretization = discretization;
    const int R = resonatorCount();
    // For example, harmonicCount 50, 40 harmonics and 30 resonators give N = 30.
    const int N = std::clamp(std::min(harmonicCount, static_cast<int>(harmonics.size())), 0, R);
    if (shape != RoomShape::kRectangle && shape != RoomShape::kCircle && shape != RoomShape::kTriangle) {
        a.unusable = "unknown room form";
        return a;
    }
    if (N == 0) {
        a.unusable = "no harmonics";
        return a;
    }
    // All seven bank arrays must hold exactly R entries, because the kernels index each of them by
    // resonator.
    for (const std::vector<double>* bank : {&state, &previousState, &coefA1, &coefA2, &coefB, &input, &previousInput}) {
        if (static_cast<int>(bank->size()) != R) {
            a.unusable = "bank arrays of different lengths";
            return a;
        }
    }
    const int E = static_cast<int>(std::min(excitationWeights.size(), excitations.size()));
    const int O = static_cast<int>(std::min(outputWeights.size(), outputs.size()));
    const int outStart = (outputBlockStart >= 0 && outputBlockStart + N <= R) ? outputBlockStart : 0;
    for (int e = 0; e < E; ++e) {
        if (static_cast<int>(excitationWeights[static_cast<size_t>(e)].size()) != R) {
            a.unusable = "excitation weights of another length than the bank";
            return a;
        }
        a.excitationWeights.push_back(excitationWeights[static_cast<size_t>(e)].data());
    }
    for (int o = 0; o < O; ++o) {
        // Output weights only need to reach the last harmonic of the output block, so they may be
        // longer than the bank.
        if (static_cast<int>(outputWeights[static_cast<size_t>(o)].size()) < outStart + N) {
            a.unusable = "output weights shorter than the bank";
            return a;
        }
        a.outputWeights.push_back(outputWeights[static_cast<size_t>(o)].data());
    }
    a.resonators = R;
    a.harmonicCount = N;
    a.harmonics = harmonics.data();
    a.state = state.data();
    a.previousState = previousState.data();
    a.input = input.data();
    a.previousInput = previousInput.data();
    a.coefA1 = coefA1.data();
    a.coefA2 = coefA2.data();
    a.coefB = coefB.data();
    a.outputBlockStart = outStart;
    // Circles never couple through walls. Rectangles and triangles do so only once their wall
    // arrays exist.
    a.walls = shape != RoomShape::kCircle && wallArraysReady();
    if (a.walls)
        a.wallArrays = wallArrays();

    // Precomputes, for each harmonic, a value and one weight per excitation. It also builds a
    // ring-major table of ring factors at index p·N + h. The number of rings P comes from the mesh
    // grid rows and is 0 without a grid.
    if (shape == RoomShape::kCircle) {
        const int P = meshGrid ? meshGrid->rows : 0;
        a.rings = P;
        const size_t n = static_cast<size_t>(N);
        a.ringFreeValues.assign(n, 0.0);
        a.ringFreeWeights.assign(static_cast<size_t>(E), std::vector<double>(n, 0.0));
        // The buffer keeps at least one entry, so data() points to storage even when there are no
        // excitations.
        std::vector<double> weights(static_cast<size_t>(std::max(E, 1)));
        for (size_t h = 0; h < n; ++h) {
            a.ringFreeValues[h] = circularResonatorValues(harmonics[h], 1.0, weights.data());
            for (int e = 0; e < E; ++e)
                a.ringFreeWeights[static_cast<size_t>(e)][h] = weights[static_cast<size_t>(e)];
        }
        a.ringFactors.assign(static_cast<size_t>(std::max(P, 0)) * n, 0.0);
        for (int p = 0; p < P; ++p) {
            // Rings are spread evenly over ρ from 0 to 10; for example, P = 5 gives 0, 2.5, 5, 7.5
            // and 10. A single ring sits at 0.
            const double rho = P > 1 ? 10.0 * p / (P - 1) : 0.0;
            for (size_t h = 0; h < n; ++h)
                a.ringFactors[static_cast<size_t>(p) * n + h] = circularRingFactor(harmonics[h], rho);
        }
    }
    return a;
}

// Uses the step engine unless reference kernels are requested, or no engine exists, or the engine
// rejects the model.
void SimulationModel::step(const double* inputs)
{
    if (!referenceKernels && stepEngine && stepEngine->usable(*this))
        stepEngine->step(*this, inputs);
    else
        stepReference(inputs);
}

void SimulationModel::stepBlock(const double* inputs, const unsigned char* delivering, int frames)
{
    if (!referenceKernels && stepEngine && stepEngine->usable(*this)) {
        stepEngine->stepBlock(*this, inputs, delivering, frames);
        return;
    }
    // Inputs are laid out frame by frame, one value per excitation array, so with stride 3 frame 2
    // starts at inputs + 6. A null `delivering` treats every frame as silent.
    const long stride = static_cast<long>(std::min(excitationWeights.size(), excitations.size()));
    for (int k = 0; k < frames; ++k)
        stepReferenceFrame(inputs ? inputs + stride * k : nullptr, delivering && delivering[k] != 0);
}

void SimulationModel::stepReference(const double* inputs)
{
    // A single frame counts as delivering when any excitation has delivery flags set.
    stepReferenceFrame(inputs, anyExcitationDelivering(excitationArrayCount(inputs)));
}

void SimulationModel::stepReferenceFrame(const double* inputs, bool delivering)
{
    const int resonators = resonatorCount();
    // Every array of the bank has R entries; a list longer than the bank is
    // only possible on a model that was not prepared.
    const int count = std::clamp(std::min(harmonicCount, static_cast<int>(harmonics.size())), 0, resonators);
    const int excitationArrays = excitationArrayCount(inputs);

    // Every 100th frame, counting from frame 0, prints the energy of the current and previous
    // states, scaled by 1000.
    if (sampleCounter % 100 == 0) {
        double energy = 0.0;
        for (int h = 0; h < count; ++h)
            energy += state[static_cast<size_t>(h)] * state[static_cast<size_t>(h)]
                + previousState[static_cast<size_t>(h)] * previousState[static_cast<size_t>(h)];
        Diagnostics::print("Restenergie E%d = %lf\n", sampleCounter, energy * 1000.0);
    }

    const bool rectangular = shape == RoomShape::kRectangle || shape == RoomShape::kTriangle;
    const bool walls = rectangular && wallArraysReady();

    // The input is split into halves. Half enters the recursion through t, and the other half is
    // added to the state after the new excitation arrives. The input left at the end of this frame
    // therefore drives the next frame.
    if (rectangular && discretization == Discretization::kImpulseInvariant) {
        if (walls) {
            // Only the orders in use are cleared, because accumulateWallSums() writes no higher
            // order.
            std::fill_n(wallSumLeft.begin(), wallOrdersY, 0.0);
            std::fill_n(wallSumRight.begin(), wallOrdersY, 0.0);
            std::fill_n(wallSumTop.begin(), wallOrdersX, 0.0);
            std::fill_n(wallSumBottom.begin(), wallOrdersX, 0.0);
        }
        for (int h = 0; h < count; ++h) {
            const size_t i = static_cast<size_t>(h);
            // Half of the last input enters here, the other half was added
            // at the end of the previous step.
            const double t = state[i] + 0.5 * input[i];
            // previousState keeps t, the state plus half of the input, rather than the bare state.
            state[i] = coefB[i] * input[i] + coefA2[i] * previousState[i] + coefA1[i] * t;
            previousState[i] = t;
            if (walls)
                accumulateWallSums(h);
        }
        // Inputs are replaced before the excitation is added, so each frame starts either from the
        // wall feed or from zero.
        if (walls && wallFeedback) {
            computeImpulseInvariantWallFeed();
            feedWallsToInputs(count);
        } else {
            std::fill_n(input.begin(), count, 0.0);
        }
        excitationActive = delivering && excitationArrays > 0;
        if (excitationActive)
            addExcitationInputs(inputs, excitationArrays, count);
        for (int h = 0; h < count; ++h)
            state[static_cast<size_t>(h)] += 0.5 * input[static_cast<size_t>(h)];
        deliverOutputs(count);
    } else if (rectangular) {
        if (walls) {
            std::fill(wallSumLeft.begin(), wallSumLeft.end(), 0.0);
            std::fill(wallSumRight.begin(), wallSumRight.end(), 0.0);
            std::fill(wallSumTop.begin(), wallSumTop.end(), 0.0);
            std::fill(wallSumBottom.begin(), wallSumBottom.end(), 0.0);
        }
        for (int h = 0; h < count; ++h) {
            const size_t i = static_cast<size_t>(h);
            const double t = state[i];
            state[i] = coefA2[i] * previousState[i] + coefA1[i] * state[i] - previousInput[i];
            previousState[i] = t;
            if (walls)
                accumulateWallSums(h);
        }
        // This must happen before the inputs are overwritten; otherwise previousInput would hold
        // this frame's wall feed instead of the input that just drove the recursion.
        std::copy_n(input.begin(), count, previousInput.begin());
        if (walls && wallFeedback) {
            computeBilinearWallFeed();
            feedWallsToInputs(count);
        } else {
            std::fill_n(input.begin(), count, 0.0);
        }
        excitationActive = delivering && excitationArrays > 0;
        if (excitationActive)
            addExcitationInputs(inputs, excitationArrays, count);
        for (int h = 0; h < count; ++h)
            state[static_cast<size_t>(h)] += input[static_cast<size_t>(h)];
        deliverOutputs(count);
    } else if (shape == RoomShape::kCircle) {
        excitationActive = delivering && excitationArrays > 0;
        std::fill(input.begin(), input.end(), 0.0);
        if (excitationActive)
            addExcitationInputs(inputs, excitationArrays, resonators);
        for (int r = 0; r < resonators; ++r) {
            const size_t i = static_cast<size_t>(r);
            const double t = state[i];
            state[i] = coefB[i] * input[i] + coefA2[i] * previousState[i] + coefA1[i] * t;
            previousState[i] = t;
        }
        deliverOutputs(count);
    } else {
        // Other forms build no bank; their outputs stay silent.
        deliverOutputs(0);
    }

    // The counter advances on every frame, including frames of unknown forms, and sets the pace of
    // the energy printout.
    ++sampleCounter;
}
