#pragma once

#include "StepArrays.h"
#include "StepKernels.h"
#include "WorkerPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class SimulationModel;

/// The fast time step of a prepared model: the resonator bank is advanced by
/// the vectorised kernels over a fixed partition of the bank, on a pool of
/// threads made once, with partial sums added in partition order so results
/// do not depend on the number of threads.
///
/// Rectangles and triangles without wall feedback are advanced in the
/// model's own arrays; with it, in a copy ordered by the orders (n, m), one
/// pass per step that ends one step and updates the next, written back to
/// the model's arrays before step and stepBlock return. A circle
/// holds on each ring the same resonators scaled by Jm(k·ρ): stepBlock runs
/// the N ring-free resonators only and writes the rings when it returns;
/// step keeps the ring arrays themselves, so it behaves exactly as before.
class StepEngine {
public:
    StepEngine();
    ~StepEngine();

    /// 0: all cores. Starts or stops threads at once.
    void setThreads(int threads);
    int threads() const { return threads_; }

    /// Derives the fast path's data from a freshly prepared model and the
    /// arrays it hands over; false when the model must run the reference code
    /// (unknown form, inconsistent arrays), which a diagnostic line says.
    bool build(SimulationModel& model, StepArrays arrays);
    void clear();
    /// Whether the model still has the bank build saw. The first time it
    /// has not since build, a diagnostic line says the reference step runs.
    bool usable(const SimulationModel& model);

    /// Takes over the model's resonator coefficients after they changed
    /// during a run (the bank's state stays).
    void refreshCoefficients(const SimulationModel& model);

    void step(SimulationModel& model, const double* inputs);
    void stepBlock(SimulationModel& model, const double* inputs, const unsigned char* delivering, int frames);

private:
    struct Item {
        int task;  // 0 the model's bank, 1 the ring-free bank of a circle
        int begin;
        int end;
        bool listen;
        bool measure;
    };

    struct Run;

    // The wall pass's a2: one shared value when every harmonic has it.
    void chooseA2(const double* coefA2, int harmonics);

    // Doubles that start on a cache line, so a group of eight is one line.
    class Aligned {
    public:
        Aligned() = default;
        Aligned(const Aligned&) = delete;
        Aligned& operator=(const Aligned&) = delete;
        void assign(size_t n);
        void reset();
        double* data() { return data_; }
        double& operator[](size_t i) { return data_[i]; }

    private:
        std::vector<double> storage_;
        double* data_ = nullptr;
    };
    static void freeJob(void* context, int worker, int workers);
    static void wallJob(void* context, int worker, int workers);
    static void ringJob(void* context, int worker, int workers);

    int claim() { return nextItem_.fetch_add(1, std::memory_order_relaxed); }
    // Wall segments: the caller takes them from the front, the workers from
    // the back, so from step to step each thread mostly keeps the same
    // segments in its cache. segments_ when none is left.
    int claimSegment(bool fromBack);
    void ensurePool();
    void sizeScratch();
    void runJob(WorkerPool::Job job, void* context, long long work, int items);
    void freeFrames(const std::vector<Item>& items, int frames, long long work);
    bool buildBank(SimulationModel& model);
    bool buildWalls();
    bool fail(const char* reason)
    {
        failure_ = reason;
        return false;
    }
    bool matches(const SimulationModel& model) const;
    void wallBlock(SimulationModel& model, const double* inputs, const unsigned char* delivering, int frames);
    // One pass of the wall bank (RowPass bits) on the segments, with the copy
    // taken from the model's arrays before it; pass 0 writes the copy back.
    void wallPass(int pass, bool copyIn);
    void copyWallSegment(int segment);
    void writeBackPart(int part);
    // Column and row sums → the model's wall sums and feeds → column feeds.
    void wallFeeds();
    double* columnSums(int segment);
    void deliverFrame(SimulationModel& model, int frame, bool printEnergy, double energy);
    void writeRings();
    void setExcitation(stepkernels::FreeTask& task, const double* inputs, const unsigned char* delivering, int frames);
    int excitationCount(const double* inputs) const;

    int threads_ = 1;
    std::atomic<int> nextItem_{0};
    std::atomic<unsigned long long> segmentClaims_{0}; // next from the front | end of the rest << 32
    std::unique_ptr<WorkerPool> pool_;
    const stepkernels::Kernels* kernels_ = nullptr;

    bool ready_ = false;
    bool fallbackTold_ = false;
    const char* failure_ = "";
    StepArrays arrays_;
    int shape_ = 0;
    stepkernels::Update update_ = stepkernels::HalfInput;
    int harmonics_ = 0;
    int resonators_ = 0;
    int excitations_ = 0;
    int outputs_ = 0;
    int outputStart_ = 0;
    int blockFrames_ = 1;   // frames per internal block
    int energySlots_ = 1;   // energy frames an internal block can hold

    std::vector<Item> stepItems_;
    std::vector<Item> blockItems_;
    stepkernels::FreeTask tasks_[2];

    std::vector<const double*> ringFreeExcitationPointers_;
    std::vector<const double*> ringFreeOutputPointers_;

    // Rectangles and triangles with wall feedback step a copy of the bank
    // ordered by (n, m) (see RowTask): order_[i] is the model's resonator of
    // copy place i. Runs are split into segments at changes of n.
    int wallX_ = 0;
    int wallY_ = 0;
    std::vector<int> order_;                     // −1: a place that pads a run to a multiple of eight
    std::vector<int> place_;                     // the copy place of each resonator
    std::vector<stepkernels::WallRun> runs_;
    int segments_ = 2;                           // fixed per machine (see buildBank)
    std::vector<int> segmentRuns_;               // segments_ + 1 run boundaries
    Aligned wallState_, wallPrevious_, wallInput_, wallPreviousInput_, wallA1_, wallA2_;
    std::vector<Aligned> wallWeights_;           // excitations, then outputs, in copy order
    std::vector<const double*> wallWeightPointers_;
    Aligned feedEven_, feedOdd_;                 // Y each
    Aligned columnPartials_;                     // per segment 3·Y, each rounded up to eight
    std::vector<double> rowTop_, rowBottom_;     // X each
    stepkernels::RowTask rowTask_;
    int rowPass_ = 0;
    bool copyIn_ = false;
    // Whether wall passes split over the pool, from timing both ways on the
    // running model (see chooseSplit).
    struct SplitTimer {
        bool split = true;
        bool probing = true;
        long long left = 0;         // frames until the next decision
        bool settling = true;       // the first call after a change is not timed: caches move
        long long nanos[2] = {0, 0}; // alone, split
        long long frames[2] = {0, 0};
    };
    SplitTimer splitTimer_;
    void chooseSplit(long long nanos, int frames);
    // The copy still equals the model's arrays as the last wall step left
    // them at sample wallCounter_: the next wall step need not take it again.
    bool wallCopyHeld_ = false;
    int wallCounter_ = 0;

    // The ring-free bank of a circle; its excitation weights and the ring
    // factors (ring p: p·N … p·N+N−1) are those of arrays_.
    std::vector<double> ringState_, ringPrevious_, ringInput_, ringA1_, ringA2_, ringB_;
    int rings_ = 0;

    // Per-item partial sums, per-thread scratch, reduced values.
    std::vector<double> outputPartials_;
    std::vector<double> energyPartials_;
    std::vector<std::vector<double>> scratch_;
    std::vector<double> values_;       // frames × outputs
    std::vector<double> energies_;
    std::vector<int> energyFrames_;
    std::vector<unsigned char> silence_; // frames that deliver nothing
    unsigned char delivered_ = 0;
    bool measure_ = false;
    SimulationModel* model_ = nullptr;
};
