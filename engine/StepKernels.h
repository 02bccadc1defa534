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

/// Steps of a rectangle or triangle with wall feedback. Each harmonic (m, n)
/// has a slot among the orders m and one among the orders n that also tell
/// the parity of the other order (and whether it is 0):
///   mSlot = m + Y·c(n), nSlot = n + X·c(m), c(k) = 2 for k = 0, else k mod 2,
/// so the four wall sums need two sums per harmonic, and its wall input is
/// feedM[mSlot] + feedN[nSlot].
struct WallTask {
    Update update = HalfInput;   // HalfInput or Bilinear
    Bank bank;
    const uint32_t* slots = nullptr; // per harmonic: mSlot | nSlot << 16
    const double* feedM = nullptr;   // per m slot
    const double* feedN = nullptr;   // per n slot
    int excitations = 0;
    const double* const* excitationWeights = nullptr;
    const double* samples = nullptr; // one per excitation, of the step being finished
    bool delivering = false;
    int outputs = 0;
    const double* const* outputWeights = nullptr;
};

std::size_t wallScratchSize(int excitations, int outputs);

struct Kernels {
    const char* name;
    /// Advances resonators [begin, end) by task.frames steps. With `listen`,
    /// outputSums[k·outputs + o] = Σ outputWeights[o]·state after step k;
    /// with `measure`, energySums[j] = Σ (scale·state)² + (scale·previous)²
    /// at the start of frame energyFrameIndex[j].
    void (*free)(const FreeTask& task, int begin, int end, bool listen, bool measure, double* outputSums,
                 double* energySums, double* scratch);
    /// The update of a step for [begin, end), its state added into the slot
    /// sums (per m slot, per n slot); with `measure` the energy before it.
    void (*wallUpdate)(const WallTask& task, int begin, int end, bool measure, double* energySum, double* sumM,
                       double* sumN);
    /// The end of a step: inputs from the feeds and the excitations, their
    /// share of the state; with `listen` the output sums. Writes input and state.
    void (*wallInput)(const WallTask& task, int begin, int end, bool listen, double* outputSums, double* scratch);
    /// The end of one step and the update of the next in one sweep: as
    /// wallInput then wallUpdate, without writing the input that the update
    /// consumes at once (the bilinear previous input is written).
    void (*wallFused)(const WallTask& task, int begin, int end, bool listen, bool measure, double* outputSums,
                      double* energySum, double* sumM, double* sumN, double* scratch);
};

/// 0 baseline x86-64, 1 AVX2 with FMA, 2 AVX-512.
int bestLevel();
/// The kernels of `level` (held to what the processor has; -1: the best).
const Kernels& kernels(int level);
/// The level `level` resolves to on this processor.
int resolveLevel(int level);

} // namespace stepkernels
