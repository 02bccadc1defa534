#pragma once

#include <cstddef>
#include <cstdint>

/// Vectorised updates of the resonator bank. Every kernel works on a range of
/// resonators and writes its own partial sums, so a caller can split a bank
/// into fixed ranges, run them on any threads and add the partial sums in a
/// fixed order: the results do not depend on the number of threads.
///
/// Sums over resonators are kept in `lanes` interleaved accumulators whatever
/// the vector width, so AVX2 and AVX-512 (both with FMA) give the same
/// results; the baseline, without FMA, rounds differently.
namespace stepkernels {

constexpr int lanes = 8;

/// The three recursions of the bank.
enum Update {
    HalfInput = 0, // impulse-invariant rectangle and triangle: half the input now, half in the next update
    Bilinear = 1,  // bilinear rectangle and triangle: previous input subtracted, full input added
    InputFirst = 2 // circle: the input of the step enters the update itself
};

/// Arrays of one bank, indexed by resonator.
struct Bank {
    double* state = nullptr;
    double* previous = nullptr;
    double* input = nullptr;
    double* previousInput = nullptr; // bilinear only
    const double* a1 = nullptr;
    const double* a2 = nullptr;
    const double* b = nullptr;       // not read by the bilinear update
};

/// A run of several steps of a bank without wall feedback.
struct FreeTask {
    Update update = HalfInput;
    Bank bank;
    int frames = 0;
    int excitations = 0;
    const double* const* excitationWeights = nullptr; // [e], indexed like the bank
    const double* samples = nullptr;                  // frames × stride
    int stride = 0;
    const unsigned char* delivering = nullptr;        // per frame: excitation input counts
    int outputs = 0;
    const double* const* outputWeights = nullptr;     // [o], indexed like the bank
    const double* energyScale = nullptr;              // factor on state in the energy; null: 1
    int energyFrames = 0;                             // frames at whose start the energy is taken
    const int* energyFrameIndex = nullptr;            // ascending
};

/// Doubles of per-thread scratch a free run needs.
std::size_t freeScratchSize(int frames, int excitations, int outputs, int energyFrames);
/// The part of it that holds the padded copy of the last few resonators.
inline std::size_t freeTailSize(int excitations, int outputs)
{
    const std::size_t weights = static_cast<std::size_t>(excitations + outputs);
    return 8 * lanes + weights * lanes + weights; // eight arrays, the weights, their pointers
}

/// Doubles of per-thread scratch a wall pass (Kernels::rows) needs.
std::size_t wallScratchSize(int excitations, int outputs);

/// Harmonics of one order n with the consecutive orders m = m0, m0 + 1, …
/// at consecutive places of a bank ordered by (n, m).
struct WallRun {
    int begin;
    int length;
    int n;
    int m0;
};

/// One pass of the wall step over a bank ordered by (n, m): the wall terms
/// of a harmonic are then a column term (by m) read and summed as a vector
/// and a row term (by n) broadcast and reduced per run. `Finish` ends the
/// step under way (wall feeds and excitations into the input, its share into
/// the state, outputs); `Advance` updates the next step and sums its walls.
struct RowTask {
    Update update = HalfInput;        // HalfInput (coefB = −coefA1/2, not read) or Bilinear
    double* state = nullptr;
    double* previous = nullptr;
    double* input = nullptr;          // read by an Advance without Finish, written by a Finish without Advance
    double* previousInput = nullptr;  // bilinear only
    const double* a1 = nullptr;
    const double* a2 = nullptr;       // null: every resonator has a2Value (σ alike, e.g. no damping)
    double a2Value = 0.0;
    const WallRun* runs = nullptr;
    int columnStride = 0;             // entries of each column array (at least Y)
    const double* feedEven = nullptr; // per m: FL + FR, the column feed of rows with n even
    const double* feedOdd = nullptr;  // per m: FL − FR, rows with n odd
    const double* feedTop = nullptr;  // per n
    const double* feedBottom = nullptr;
    int excitations = 0;
    const double* const* excitationWeights = nullptr; // ordered like the bank
    const double* samples = nullptr;
    bool delivering = false;
    int outputs = 0;
    const double* const* outputWeights = nullptr;     // ordered like the bank
};

enum RowPass { Finish = 1, Advance = 2 };

struct Kernels {
    const char* name;
    /// Advances resonators [begin, end) by task.frames steps. With `listen`,
    /// outputSums[k·outputs + o] = Σ outputWeights[o]·state after step k;
    /// with `measure`, energySums[j] = Σ (scale·state)² + (scale·previous)²
    /// at the start of frame energyFrameIndex[j].
    void (*free)(const FreeTask& task, int begin, int end, bool listen, bool measure, double* outputSums,
                 double* energySums, double* scratch);
    /// Runs [firstRun, endRun) of a RowTask, `pass` a set of RowPass bits.
    /// With Advance: columnSums (three column arrays: rows n = 0, n even,
    /// n odd) receive the new states, rowTop[n] and rowBottom[n] are set to Σ h(m)·state and
    /// Σ h(m)·(−1)^m·state times h(n) (h: ½ for order 0, else 1) for the n of
    /// these runs, which must hold all runs of their n; with `measure` the
    /// energy of the state the update starts from. With Finish and `listen`,
    /// outputSums[o] = Σ outputWeights[o]·state. scratch: wallScratchSize.
    void (*rows)(const RowTask& task, int firstRun, int endRun, int pass, bool listen, bool measure,
                 double* outputSums, double* energySum, double* columnSums, double* rowTop, double* rowBottom,
                 double* scratch);
};

/// 0 baseline x86-64, 1 AVX2 with FMA, 2 AVX-512.
int bestLevel();
/// The kernels of `level` (held to what the processor has; -1: the best).
const Kernels& kernels(int level);
/// The level `level` resolves to on this processor.
int resolveLevel(int level);

} // namespace stepkernels
