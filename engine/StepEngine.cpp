#include "StepEngine.h"

#include "Diagnostics.h"
#include "SimulationModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

// Fixed partition sizes: they decide the order of every sum, so they must
// not depend on the number of threads. Chunks are about a sixteenth of a
// range, between 64 and 1024 resonators.
constexpr int chunkLimit = 1024;
constexpr int wallLength = 1000;

// A wall step meets the other threads once per step (a free block once per
// 512 steps), so whether a second thread pays depends on the bank and on
// what else the machine runs. Measured here with mero3k-render, rooms with
// four absorbing walls, two cores: a 2 m × 2 m room (12k resonators) ran at
// 6.9× real time on one thread and 4.4× split; the default room (109k) at
// 0.91× and 1.15× split; a 4 m × 3 m room (36k) gained 1.6× split while the
// second core was free and lost a tenth while it was shared. So banks below
// 16k resonators stay on one thread, and above it the choice is timed both
// ways on the running model and timed again now and then (chooseSplit).
constexpr long long wallParallelResonators = 16384;
constexpr long long probeFrames = 256;
constexpr long long keepFrames = 16384;

// Excitation values read when no excitation counts.
const double noSamples[1] = {0.0};

int roundUpToLanes(long long n)
{
    return static_cast<int>((n + stepkernels::lanes - 1) / stepkernels::lanes * stepkernels::lanes);
}

void bindBank(stepkernels::FreeTask& task, const StepArrays& a)
{
    task.bank = {a.state, a.previousState, a.input, a.previousInput, a.coefA1, a.coefA2, a.coefB};
}

int chunkSizeFor(int length)
{
    return std::clamp(roundUpToLanes((static_cast<long long>(length) + 15) / 16), 64, chunkLimit);
}

} // namespace

StepEngine::StepEngine() = default;

StepEngine::~StepEngine() = default;

void StepEngine::setThreads(int threads)
{
    // Other threads: time both ways again.
    splitTimer_ = SplitTimer{true, true, probeFrames, true, {0, 0}, {0, 0}};
    threads_ = threads > 0 ? threads : WorkerPool::hardwareThreads();
    ensurePool();
    if (ready_)
        sizeScratch();
}

void StepEngine::ensurePool()
{
    if (threads_ <= 1) {
        pool_.reset();
        return;
    }
    if (!pool_ || pool_->threads() != threads_)
        pool_ = std::make_unique<WorkerPool>(threads_);
}

void StepEngine::clear()
{
    ready_ = false;
    fallbackTold_ = false;
    arrays_ = StepArrays{};
    model_ = nullptr;
    stepItems_.clear();
    blockItems_.clear();
    wallCopyHeld_ = false;
    splitTimer_ = SplitTimer{true, true, probeFrames, true, {0, 0}, {0, 0}};
    order_ = {};
    place_ = {};
    runs_ = {};
    segmentRuns_.clear();
    for (Aligned* wall : {&wallState_, &wallPrevious_, &wallInput_, &wallPreviousInput_, &wallA1_, &wallA2_, &feedEven_,
                          &feedOdd_, &columnPartials_})
        wall->reset();
    rowTop_ = {};
    rowBottom_ = {};
    wallWeights_.clear();
    wallWeightPointers_.clear();
    for (std::vector<double>* ring : {&ringState_, &ringPrevious_, &ringInput_, &ringA1_, &ringA2_, &ringB_})
        *ring = {};
    outputPartials_ = {};
    energyPartials_ = {};
    scratch_.clear();
}

void StepEngine::sizeScratch()
{
    const std::size_t free = stepkernels::freeScratchSize(blockFrames_, excitations_, outputs_, energySlots_);
    const std::size_t wall = stepkernels::wallScratchSize(excitations_, outputs_);
    scratch_.assign(static_cast<size_t>(threads_), std::vector<double>(std::max(free, wall), 0.0));
}

bool StepEngine::build(SimulationModel& model, StepArrays arrays)
{
    clear();
    if (!arrays.unusable.empty()) {
        Diagnostics::print("Fast step not available (%s): the reference step runs.\n", arrays.unusable.c_str());
        return false;
    }
    arrays_ = std::move(arrays);
    if (!buildBank(model)) {
        Diagnostics::print("Fast step not available (%s): the reference step runs.\n", failure_);
        clear();
        return false;
    }
    return true;
}

bool StepEngine::buildBank(SimulationModel& model)
{
    const StepArrays& a = arrays_;
    const int R = a.resonators;
    const int N = a.harmonicCount;
    const int E = static_cast<int>(a.excitationWeights.size());
    const int O = static_cast<int>(a.outputWeights.size());
    const int outStart = a.outputBlockStart;
    // One wall segment per core (at least two): from step to step each thread
    // keeps its own segment in its cache, which more than doubled the wall
    // step on two threads here. The count follows the machine, not the
    // threads chosen, so the sums and the results do not depend on those.
    segments_ = std::clamp(WorkerPool::hardwareThreads(), 2, 8);

    shape_ = a.shape;
    harmonics_ = N;
    resonators_ = R;
    excitations_ = E;
    outputs_ = O;
    outputStart_ = outStart;
    kernels_ = &stepkernels::kernels(model.kernelLevel);
    // Output sums of a block are kept per frame: many outputs, shorter blocks.
    blockFrames_ = O <= 8 ? 512 : std::max(16, 4096 / O);
    energySlots_ = blockFrames_ / 100 + 2;

    const auto addChunks = [](std::vector<Item>& items, int task, int begin, int end, bool listen, bool measure) {
        const int size = chunkSizeFor(end - begin);
        for (int b = begin; b < end; b += size)
            items.push_back(Item{task, b, std::min(end, b + size), listen, measure});
    };

    stepkernels::FreeTask& bank = tasks_[0];
    bank = stepkernels::FreeTask{};
    bank.excitationWeights = a.excitationWeights.data();
    bank.outputWeights = a.outputWeights.data();
    bank.outputs = O;
    bank.stride = E;
    bindBank(bank, a);

    if (shape_ == RoomShape::kRectangle || shape_ == RoomShape::kTriangle) {
        if (N != R)
            return fail("more resonators than harmonics");
        if (!a.walls)
            return fail("no wall arrays");
        update_ = a.discretization == Discretization::kImpulseInvariant ? stepkernels::HalfInput : stepkernels::Bilinear;
        bank.update = update_;
        addChunks(stepItems_, 0, 0, N, O > 0, true);
        blockItems_ = stepItems_;
        if (!buildWalls())
            return false;
    } else {
        update_ = stepkernels::InputFirst;
        bank.update = update_;
        const int P = a.rings;
        if (P < 1 || (R != P * N && R != (P + 1) * N))
            return fail("rings that do not fit the bank");
        if (O > 0 && (outStart != P * N || R != (P + 1) * N))
            return fail("no ring-free block for the outputs");
        rings_ = P;

        // The model's own bank, for step: the energy reads the centre ring,
        // the outputs the block that rule O names.
        std::vector<int> cuts{0, N, outStart, outStart + N, R};
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            const int a = cuts[c];
            const int b = cuts[c + 1];
            addChunks(stepItems_, 0, a, b, O > 0 && a >= outStart && b <= outStart + N, b <= N);
        }

        // The ring-free bank, with ring factor 1; its excitation weights and
        // the ring factors are read where arrays_ keeps them.
        const size_t n = static_cast<size_t>(N);
        if (a.ringFreeValues.size() != n || a.ringFreeWeights.size() != static_cast<size_t>(E)
            || a.ringFactors.size() != static_cast<size_t>(P) * n)
            return fail("ring-free values missing");
        ringState_ = a.ringFreeValues;
        ringPrevious_.assign(n, 0.0);
        ringInput_.assign(n, 0.0);
        ringA1_.assign(a.coefA1, a.coefA1 + N);
        ringA2_.assign(a.coefA2, a.coefA2 + N);
        ringB_.assign(a.coefB, a.coefB + N);
        ringFreeExcitationPointers_.clear();
        for (const std::vector<double>& w : a.ringFreeWeights)
            ringFreeExcitationPointers_.push_back(w.data());
        ringFreeOutputPointers_.clear();
        for (const double* weights : a.outputWeights)
            ringFreeOutputPointers_.push_back(weights + outStart);

        stepkernels::FreeTask& free = tasks_[1];
        free = stepkernels::FreeTask{};
        free.update = update_;
        free.bank = {ringState_.data(), ringPrevious_.data(), ringInput_.data(), nullptr,
                     ringA1_.data(), ringA2_.data(), ringB_.data()};
        free.excitationWeights = ringFreeExcitationPointers_.data();
        free.stride = E;
        free.outputs = O;
        free.outputWeights = ringFreeOutputPointers_.data();
        free.energyScale = a.ringFactors.data(); // ring 0 comes first

        addChunks(stepItems_, 1, 0, N, false, false);
        addChunks(blockItems_, 1, 0, N, O > 0, true);
    }

    const size_t items = std::max(stepItems_.size(), std::max(blockItems_.size(), static_cast<size_t>(segments_)));
    outputPartials_.assign(items * static_cast<size_t>(blockFrames_) * static_cast<size_t>(O), 0.0);
    energyPartials_.assign(items * static_cast<size_t>(energySlots_), 0.0);
    values_.assign(static_cast<size_t>(blockFrames_) * static_cast<size_t>(O), 0.0);
    energies_.assign(static_cast<size_t>(energySlots_), 0.0);
    energyFrames_.assign(static_cast<size_t>(energySlots_), 0);
    silence_.assign(static_cast<size_t>(blockFrames_), 0);
    sizeScratch();

    model_ = &model;
    ready_ = true;
    return true;
}

bool StepEngine::usable(const SimulationModel& model)
{
    if (matches(model))
        return true;
    if (ready_ && !fallbackTold_) {
        Diagnostics::print("Fast step: the model changed since it was prepared; the reference step runs.\n");
        fallbackTold_ = true;
    }
    return false;
}

void StepEngine::chooseA2(const double* coefA2, int harmonics)
{
    // Without frequency-dependent damping every resonator has the same a2
    // (−e^(2σT)): the pass then reads one array less.
    const bool shared = std::all_of(coefA2, coefA2 + harmonics, [coefA2](double v) { return v == coefA2[0]; });
    rowTask_.a2 = shared ? nullptr : wallA2_.data();
    rowTask_.a2Value = coefA2[0];
}

void StepEngine::refreshCoefficients(const SimulationModel& model)
{
    if (!ready_ || !matches(model))
        return;
    // The ring-free bank of a circle advances copies of the first N.
    if (!ringA1_.empty()) {
        const auto n = static_cast<std::ptrdiff_t>(ringA1_.size());
        std::copy_n(model.coefA1.begin(), n, ringA1_.begin());
        std::copy_n(model.coefA2.begin(), n, ringA2_.begin());
        std::copy_n(model.coefB.begin(), n, ringB_.begin());
    }
    // The wall pass keeps its coefficients in its own order.
    const size_t ordered = order_.size();
    if (ordered > 0 && wallA1_.data() && wallA2_.data()) {
        for (size_t i = 0; i < ordered; ++i) {
            const int h = order_[i];
            if (h < 0)
                continue;
            wallA1_[i] = model.coefA1[static_cast<size_t>(h)];
            wallA2_[i] = model.coefA2[static_cast<size_t>(h)];
        }
        chooseA2(model.coefA2.data(), harmonics_);
    }
    wallCopyHeld_ = false;
}

bool StepEngine::matches(const SimulationModel& model) const
{
    if (!ready_ || model_ != &model || model.shape != shape_ || model.resonatorCount() != resonators_
        || std::min(model.harmonicCount, static_cast<int>(model.harmonics.size())) != harmonics_)
        return false;
    if (model.state.data() != arrays_.state || model.previousState.data() != arrays_.previousState
        || model.input.data() != arrays_.input || model.previousInput.data() != arrays_.previousInput)
        return false;
    if (static_cast<int>(model.previousState.size()) != resonators_ || static_cast<int>(model.input.size()) != resonators_
        || static_cast<int>(model.previousInput.size()) != resonators_ || static_cast<int>(model.coefA1.size()) != resonators_
        || static_cast<int>(model.coefA2.size()) != resonators_ || static_cast<int>(model.coefB.size()) != resonators_)
        return false;
    if (static_cast<int>(std::min(model.excitationWeights.size(), model.excitations.size())) != excitations_
        || static_cast<int>(std::min(model.outputWeights.size(), model.outputs.size())) != outputs_)
        return false;
    for (const std::vector<double>& w : model.excitationWeights) {
        if (static_cast<int>(w.size()) != resonators_)
            return false;
    }
    for (int e = 0; e < excitations_; ++e) {
        if (model.excitationWeights[static_cast<size_t>(e)].data() != arrays_.excitationWeights[static_cast<size_t>(e)])
            return false;
    }
    for (int o = 0; o < outputs_; ++o) {
        if (model.outputWeights[static_cast<size_t>(o)].data() != arrays_.outputWeights[static_cast<size_t>(o)])
            return false;
    }
    if (shape_ != RoomShape::kCircle && model.wallSumLeft.data() != arrays_.wallArrays.sumLeft)
        return false;
    for (int o = 0; o < outputs_; ++o) {
        if (static_cast<int>(model.outputWeights[static_cast<size_t>(o)].size()) < outputStart_ + harmonics_)
            return false;
    }
    if (shape_ != RoomShape::kCircle && (model.wallOrdersX != wallX_ || model.wallOrdersY != wallY_))
        return false;
    // The update follows the discretisation of the moment, as the reference does.
    if (shape_ != RoomShape::kCircle && (model.discretization == Discretization::kImpulseInvariant) != (update_ == stepkernels::HalfInput))
        return false;
    return true;
}

int StepEngine::excitationCount(const double* inputs) const
{
    return inputs ? excitations_ : 0;
}

void StepEngine::setExcitation(stepkernels::FreeTask& task, const double* inputs, const unsigned char* delivering,
                               int frames)
{
    task.frames = frames;
    task.excitations = excitationCount(inputs);
    task.samples = inputs ? inputs : noSamples;
    task.delivering = (task.excitations > 0 && delivering) ? delivering : silence_.data();
}

void StepEngine::runJob(WorkerPool::Job job, void* context, long long work, int items)
{
    // Items are taken one by one from a counter: a thread that is held up
    // (the machine busy with others) leaves its share to the rest. Each item
    // writes its own partial sums, so who computes it does not matter.
    nextItem_.store(0, std::memory_order_relaxed);
    // The threshold is the model's of the moment, like the discretisation.
    if (pool_ && items > 1 && work >= model_->minimumParallelWork)
        pool_->runShared(job, context);
    else
        job(context, 0, 1);
}

struct StepEngine::Run {
    StepEngine* engine;
    const std::vector<Item>* items;
};

void StepEngine::freeJob(void* context, int worker, int)
{
    const Run& run = *static_cast<const Run*>(context);
    StepEngine& e = *run.engine;
    const std::vector<Item>& items = *run.items;
    const int count = static_cast<int>(items.size());
    const size_t slot = static_cast<size_t>(e.blockFrames_) * static_cast<size_t>(e.outputs_);
    double* scratch = e.scratch_[static_cast<size_t>(worker)].data();
    for (int i = e.claim(); i < count; i = e.claim()) {
        const Item& item = items[static_cast<size_t>(i)];
        const stepkernels::FreeTask& task = e.tasks_[item.task];
        e.kernels_->free(task, item.begin, item.end, item.listen && task.outputs > 0,
                         item.measure && task.energyFrames > 0, e.outputPartials_.data() + slot * static_cast<size_t>(i),
                         e.energyPartials_.data() + static_cast<size_t>(e.energySlots_) * static_cast<size_t>(i), scratch);
    }
}

void StepEngine::freeFrames(const std::vector<Item>& items, int frames, long long work)
{
    Run run{this, &items};
    runJob(&StepEngine::freeJob, &run, work, static_cast<int>(items.size()));

    const int O = outputs_;
    const size_t slot = static_cast<size_t>(blockFrames_) * static_cast<size_t>(O);
    for (int j = 0; j < frames * O; ++j) {
        double sum = 0.0;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].listen)
                sum += outputPartials_[slot * i + static_cast<size_t>(j)];
        }
        values_[static_cast<size_t>(j)] = sum;
    }
    const int J = tasks_[items.empty() ? 0 : items.front().task].energyFrames;
    for (int j = 0; j < J; ++j) {
        double sum = 0.0;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].measure)
                sum += energyPartials_[static_cast<size_t>(energySlots_) * i + static_cast<size_t>(j)];
        }
        energies_[static_cast<size_t>(j)] = sum;
    }
}

void StepEngine::Aligned::assign(size_t n)
{
    storage_.assign(n + 8, 0.0);
    const size_t misalignment = reinterpret_cast<uintptr_t>(storage_.data()) % 64;
    data_ = storage_.data() + (misalignment == 0 ? 0 : (64 - misalignment) / sizeof(double));
}

void StepEngine::Aligned::reset()
{
    storage_ = {};
    data_ = nullptr;
}

bool StepEngine::buildWalls()
{
    const StepArrays& a = arrays_;
    const int N = harmonics_;
    int largestM = 0;
    int largestN = 0;
    for (int h = 0; h < N; ++h) {
        const Harmonic& harmonic = a.harmonics[h];
        if (harmonic.m < 0 || harmonic.m >= wallLength || harmonic.n < 0 || harmonic.n >= wallLength)
            return fail("orders beyond the wall arrays");
        largestM = std::max(largestM, harmonic.m);
        largestN = std::max(largestN, harmonic.n);
    }
    wallX_ = largestN + 1;
    wallY_ = largestM + 1;

    // The copy in (n, m) order, cut into runs of consecutive m; every run
    // starts on a group of eight, so its groups are whole cache lines.
    std::vector<int> sorted(static_cast<size_t>(N));
    for (int h = 0; h < N; ++h)
        sorted[static_cast<size_t>(h)] = h;
    const auto orders = [&a](int h) {
        const Harmonic& harmonic = a.harmonics[h];
        return std::pair<int, int>(harmonic.n, harmonic.m);
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return orders(a) < orders(b); });
    order_.clear();
    for (int h : sorted) {
        const auto [n, m] = orders(h);
        if (!runs_.empty()) {
            stepkernels::WallRun& last = runs_.back();
            if (last.n == n && last.m0 + last.length == m) {
                ++last.length;
                order_.push_back(h);
                continue;
            }
        }
        order_.resize(static_cast<size_t>(roundUpToLanes(static_cast<long long>(order_.size()))), -1);
        runs_.push_back(stepkernels::WallRun{static_cast<int>(order_.size()), 1, n, m});
        order_.push_back(h);
    }
    order_.resize(static_cast<size_t>(roundUpToLanes(static_cast<long long>(order_.size()))), -1);
    const long long places = static_cast<long long>(order_.size());
    place_.assign(static_cast<size_t>(N), 0);
    for (size_t i = 0; i < order_.size(); ++i) {
        if (order_[i] >= 0)
            place_[static_cast<size_t>(order_[i])] = static_cast<int>(i);
    }
    // Segments of about equal length, each holding all runs of its orders n.
    segmentRuns_.assign(1, 0);
    const int runCount = static_cast<int>(runs_.size());
    for (int s = 1; s < segments_; ++s) {
        const long long target = places * s / segments_;
        int r = segmentRuns_.back();
        while (r < runCount && (runs_[static_cast<size_t>(r)].begin < target
                                || (r > 0 && runs_[static_cast<size_t>(r) - 1].n == runs_[static_cast<size_t>(r)].n)))
            ++r;
        segmentRuns_.push_back(r);
    }
    segmentRuns_.push_back(runCount);

    const size_t n = order_.size();
    for (Aligned* wall : {&wallState_, &wallPrevious_, &wallInput_, &wallPreviousInput_, &wallA1_, &wallA2_})
        wall->assign(n);
    for (size_t i = 0; i < n; ++i) {
        const int h = order_[i];
        if (h >= 0) {
            wallA1_[i] = a.coefA1[h];
            wallA2_[i] = a.coefA2[h];
        }
    }
    // Weights are fixed for a run (prepare makes them), so the copy is made once.
    wallWeights_ = std::vector<Aligned>(static_cast<size_t>(excitations_ + outputs_));
    wallWeightPointers_.clear();
    for (int w = 0; w < excitations_ + outputs_; ++w) {
        const double* weights = w < excitations_ ? a.excitationWeights[static_cast<size_t>(w)]
                                                 : a.outputWeights[static_cast<size_t>(w - excitations_)];
        Aligned& copy = wallWeights_[static_cast<size_t>(w)];
        copy.assign(n);
        for (size_t i = 0; i < n; ++i) {
            if (order_[i] >= 0)
                copy[i] = weights[order_[i]];
        }
        wallWeightPointers_.push_back(copy.data());
    }
    feedEven_.assign(static_cast<size_t>(wallY_));
    feedOdd_.assign(static_cast<size_t>(wallY_));
    rowTop_.assign(static_cast<size_t>(wallX_), 0.0);
    rowBottom_.assign(static_cast<size_t>(wallX_), 0.0);
    columnPartials_.assign(static_cast<size_t>(segments_) * 3 * static_cast<size_t>(roundUpToLanes(wallY_)));

    stepkernels::RowTask& t = rowTask_;
    t = stepkernels::RowTask{};
    t.update = update_;
    t.state = wallState_.data();
    t.previous = wallPrevious_.data();
    t.input = wallInput_.data();
    t.previousInput = wallPreviousInput_.data();
    t.a1 = wallA1_.data();
    chooseA2(a.coefA2, N);
    t.runs = runs_.data();
    t.columnStride = roundUpToLanes(wallY_);
    t.feedEven = feedEven_.data();
    t.feedOdd = feedOdd_.data();
    t.feedTop = a.wallArrays.feedTop;
    t.feedBottom = a.wallArrays.feedBottom;
    t.excitationWeights = wallWeightPointers_.data();
    t.outputs = outputs_;
    t.outputWeights = wallWeightPointers_.data() + excitations_;
    return true;
}

double* StepEngine::columnSums(int segment)
{
    return columnPartials_.data() + static_cast<size_t>(segment) * 3 * static_cast<size_t>(rowTask_.columnStride);
}

void StepEngine::copyWallSegment(int segment)
{
    // Into the copy by its segments: each thread writes its own lines.
    const int first = segmentRuns_[static_cast<size_t>(segment)];
    const int last = segmentRuns_[static_cast<size_t>(segment) + 1];
    double* own[] = {wallState_.data(), wallPrevious_.data(), wallInput_.data(), wallPreviousInput_.data()};
    const double* theirs[] = {arrays_.state, arrays_.previousState, arrays_.input, arrays_.previousInput};
    const int arrays = update_ == stepkernels::Bilinear ? 4 : 3;
    const int* order = order_.data();
    for (int r = first; r < last; ++r) {
        const int begin = runs_[static_cast<size_t>(r)].begin;
        const int end = begin + runs_[static_cast<size_t>(r)].length;
        for (int a = 0; a < arrays; ++a) {
            double* copy = own[a];
            const double* bank = theirs[a];
            for (int i = begin; i < end; ++i)
                copy[i] = bank[order[i]];
        }
    }
}

void StepEngine::writeBackPart(int part)
{
    // Back by ranges of the model's order, for the same reason: threads that
    // wrote by segments would share the model's cache lines.
    const long long N = harmonics_;
    const int begin = static_cast<int>(N * part / segments_);
    const int end = static_cast<int>(N * (part + 1) / segments_);
    const double* own[] = {wallState_.data(), wallPrevious_.data(), wallInput_.data(), wallPreviousInput_.data()};
    double* theirs[] = {arrays_.state, arrays_.previousState, arrays_.input, arrays_.previousInput};
    const int arrays = update_ == stepkernels::Bilinear ? 4 : 3;
    const int* place = place_.data();
    for (int a = 0; a < arrays; ++a) {
        const double* copy = own[a];
        double* bank = theirs[a];
        for (int h = begin; h < end; ++h)
            bank[h] = copy[place[h]];
    }
}

void StepEngine::wallJob(void* context, int worker, int)
{
    StepEngine& e = *static_cast<StepEngine*>(context);
    double* scratch = e.scratch_[static_cast<size_t>(worker)].data();
    const int columns3 = 3 * e.rowTask_.columnStride;
    for (int s = e.claimSegment(worker > 0); s < e.segments_; s = e.claimSegment(worker > 0)) {
        if (e.rowPass_ == 0) {
            e.writeBackPart(s);
            continue;
        }
        if (e.copyIn_)
            e.copyWallSegment(s);
        double* columns = e.columnSums(s);
        if (e.rowPass_ & stepkernels::Advance)
            std::fill_n(columns, columns3, 0.0);
        e.kernels_->rows(e.rowTask_, e.segmentRuns_[static_cast<size_t>(s)], e.segmentRuns_[static_cast<size_t>(s) + 1],
                         e.rowPass_, e.outputs_ > 0, e.measure_,
                         e.outputPartials_.data() + static_cast<size_t>(s) * static_cast<size_t>(e.outputs_),
                         e.energyPartials_.data() + s, columns, e.rowTop_.data(), e.rowBottom_.data(), scratch);
    }
}

int StepEngine::claimSegment(bool fromBack)
{
    unsigned long long claims = segmentClaims_.load(std::memory_order_relaxed);
    for (;;) {
        const unsigned front = static_cast<unsigned>(claims);
        const unsigned back = static_cast<unsigned>(claims >> 32);
        if (front >= back)
            return segments_;
        const unsigned long long next = fromBack ? claims - (1ull << 32) : claims + 1;
        if (segmentClaims_.compare_exchange_weak(claims, next, std::memory_order_relaxed))
            return static_cast<int>(fromBack ? back - 1 : front);
    }
}

void StepEngine::wallPass(int pass, bool copyIn)
{
    rowPass_ = pass;
    copyIn_ = copyIn;
    // A wall step meets the other threads once per step, where a free block
    // meets them once per block, so it splits at a smaller size (see
    // wallParallelResonators).
    segmentClaims_.store(static_cast<unsigned long long>(segments_) << 32, std::memory_order_relaxed);
    const long long threshold = std::min<long long>(model_->minimumParallelWork, wallParallelResonators);
    if (pool_ && resonators_ >= threshold && splitTimer_.split)
        pool_->runShared(&StepEngine::wallJob, this);
    else
        wallJob(this, 0, 1);
}

void StepEngine::wallFeeds()
{
    const wallfeeds::Walls& w = arrays_.wallArrays;
    const int X = wallX_;
    const int Y = wallY_;
    // Column sums of the segments in segment order; rows n = 0, even and odd
    // enter the left wall alike and the right wall with the sign of n.
    const int stride = rowTask_.columnStride;
    double* total = columnSums(0);
    for (int s = 1; s < segments_; ++s) {
        const double* part = columnSums(s);
        for (int j = 0; j < 3 * stride; ++j)
            total[j] += part[j];
    }
    // The bilinear feed reads all four sums up to max(X, Y): the entries
    // beyond a sum's own orders stay cleared, as the reference leaves them.
    if (update_ == stepkernels::Bilinear) {
        std::fill(w.sumLeft + Y, w.sumLeft + wallLength, 0.0);
        std::fill(w.sumRight + Y, w.sumRight + wallLength, 0.0);
        std::fill(w.sumTop + X, w.sumTop + wallLength, 0.0);
        std::fill(w.sumBottom + X, w.sumBottom + wallLength, 0.0);
    }
    for (int m = 0; m < Y; ++m) {
        const double half = m == 0 ? 0.5 : 1.0;
        const double zero = 0.5 * total[m];
        const double even = total[stride + m];
        const double odd = total[2 * stride + m];
        w.sumLeft[m] = half * (zero + even + odd);
        w.sumRight[m] = half * (zero + even - odd);
    }
    std::copy_n(rowTop_.begin(), X, w.sumTop);
    std::copy_n(rowBottom_.begin(), X, w.sumBottom);

    if (update_ == stepkernels::HalfInput)
        wallfeeds::impulseInvariant(w);
    else
        wallfeeds::bilinearDirect(w);

    // input = FL[m] + FT[n] ± FR[m] ± FB[n]: the right wall by the parity of
    // n, which a run fixes; the top and bottom terms the kernel reads itself.
    for (int m = 0; m < Y; ++m) {
        const double left = w.feedLeft[m];
        const double right = w.feedRight[m];
        feedEven_[static_cast<size_t>(m)] = left + right;
        feedOdd_[static_cast<size_t>(m)] = left - right;
    }
}

void StepEngine::chooseSplit(long long nanos, int frames)
{
    // Each way is timed for probeFrames, the faster kept for keepFrames,
    // then both are timed again: the load of the machine changes. Results do
    // not depend on it (the segments and their order are fixed).
    SplitTimer& t = splitTimer_;
    const int way = t.split ? 1 : 0;
    if (t.settling) {
        t.settling = false;
        return;
    }
    t.nanos[way] += nanos;
    t.frames[way] += frames;
    t.left -= frames;
    if (t.left > 0)
        return;
    if (!t.probing) {
        t = SplitTimer{t.split, true, probeFrames, false, {0, 0}, {0, 0}};
        return;
    }
    if (t.frames[1 - way] == 0) {
        t.split = !t.split;
        t.left = probeFrames;
        t.settling = true;
        return;
    }
    // nanos/frames compared without division.
    const bool split = static_cast<double>(t.nanos[1]) * static_cast<double>(t.frames[0])
        < static_cast<double>(t.nanos[0]) * static_cast<double>(t.frames[1]);
    t.settling = split != t.split;
    t.split = split;
    t.probing = false;
    t.left = keepFrames;
}

void StepEngine::wallBlock(SimulationModel& model, const double* inputs, const unsigned char* delivering, int frames)
{
    const auto started = std::chrono::steady_clock::now();
    // The update of the first step, then passes that end one step and update
    // the next, then the end of the last step: each step's wall input needs
    // the wall sums of all harmonics after its update. The copy is taken from
    // the model's arrays at the start and written back at the end, so they
    // hold the state whenever the caller sees them.
    stepkernels::RowTask& t = rowTask_;
    const long stride = excitations_;
    measure_ = model.sampleCounter % 100 == 0;
    t.delivering = false;
    // Another path that stepped since (the free step, the reference) moved
    // the counter on.
    const bool held = wallCopyHeld_ && model.sampleCounter == wallCounter_;
    wallPass(stepkernels::Advance, !held);
    double energy = 0.0;
    if (measure_) {
        for (int s = 0; s < segments_; ++s)
            energy += energyPartials_[static_cast<size_t>(s)];
    }
    wallFeeds();

    for (int k = 0; k < frames; ++k) {
        const bool printEnergy = measure_;
        const bool deliver = delivering && delivering[k] != 0;
        const int E = excitationCount(inputs);
        t.excitations = E;
        t.samples = inputs ? inputs + stride * k : noSamples;
        t.delivering = deliver && E > 0;
        model.excitationActive = t.delivering;
        const bool last = k + 1 == frames;
        measure_ = !last && (model.sampleCounter + 1) % 100 == 0;
        wallPass(last ? stepkernels::Finish : stepkernels::Finish | stepkernels::Advance, false);
        for (int o = 0; o < outputs_; ++o) {
            double sum = 0.0;
            for (int s = 0; s < segments_; ++s)
                sum += outputPartials_[static_cast<size_t>(s) * static_cast<size_t>(outputs_) + static_cast<size_t>(o)];
            values_[static_cast<size_t>(o)] = sum;
        }
        double nextEnergy = 0.0;
        if (!last) {
            if (measure_) {
                for (int s = 0; s < segments_; ++s)
                    nextEnergy += energyPartials_[static_cast<size_t>(s)];
            }
            wallFeeds();
        }
        deliverFrame(model, 0, printEnergy, energy);
        ++model.sampleCounter;
        energy = nextEnergy;
    }
    wallPass(0, false);
    wallCopyHeld_ = true;
    wallCounter_ = model.sampleCounter;
    if (pool_)
        chooseSplit(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count(),
                    frames);
}

void StepEngine::deliverFrame(SimulationModel& model, int frame, bool printEnergy, double energy)
{
    if (printEnergy)
        Diagnostics::print("Restenergie E%d = %lf\n", model.sampleCounter, energy * 1000.0);
    for (int o = 0; o < outputs_; ++o)
        model.outputs[static_cast<size_t>(o)].putSample(values_[static_cast<size_t>(frame) * static_cast<size_t>(outputs_) + static_cast<size_t>(o)]);
}

void StepEngine::step(SimulationModel& model, const double* inputs)
{
    bool delivering = false;
    for (int e = 0; e < excitationCount(inputs); ++e)
        delivering = delivering || model.excitations[static_cast<size_t>(e)].deliveryFlags != 0;
    model.excitationActive = delivering;
    delivered_ = delivering ? 1 : 0;

    if (shape_ != RoomShape::kCircle && model.wallFeedback) {
        wallBlock(model, inputs, &delivered_, 1);
        return;
    }

    wallCopyHeld_ = false;
    const bool measure = model.sampleCounter % 100 == 0;
    energyFrames_[0] = 0;
    for (int k = 0; k < (shape_ == RoomShape::kCircle ? 2 : 1); ++k) {
        setExcitation(tasks_[k], inputs, &delivered_, 1);
        tasks_[k].energyFrames = measure ? 1 : 0;
        tasks_[k].energyFrameIndex = energyFrames_.data();
    }
    const long long work = resonators_ + (shape_ == RoomShape::kCircle ? harmonics_ : 0);
    freeFrames(stepItems_, 1, work);
    deliverFrame(model, 0, measure, energies_[0]);
    ++model.sampleCounter;
}

void StepEngine::stepBlock(SimulationModel& model, const double* inputs, const unsigned char* delivering, int frames)
{
    if (frames <= 0)
        return;

    const int E = excitationCount(inputs);
    const unsigned char* counts = (E > 0 && delivering) ? delivering : nullptr;
    const long stride = excitations_;

    if (shape_ != RoomShape::kCircle && model.wallFeedback) {
        wallBlock(model, inputs, counts, frames);
        return;
    }

    wallCopyHeld_ = false;
    const int taskIndex = shape_ == RoomShape::kCircle ? 1 : 0;
    stepkernels::FreeTask& task = tasks_[taskIndex];
    long long perFrame = 0;
    for (const Item& item : blockItems_)
        perFrame += item.end - item.begin;
    for (int k0 = 0; k0 < frames; k0 += blockFrames_) {
        const int F = std::min(blockFrames_, frames - k0);
        int J = 0;
        for (int k = (100 - model.sampleCounter % 100) % 100; k < F && J < energySlots_; k += 100)
            energyFrames_[static_cast<size_t>(J++)] = k;
        setExcitation(task, inputs ? inputs + stride * k0 : nullptr, counts ? counts + k0 : nullptr, F);
        task.energyFrames = J;
        task.energyFrameIndex = energyFrames_.data();
        freeFrames(blockItems_, F, perFrame * F);
        int j = 0;
        for (int k = 0; k < F; ++k) {
            const bool print = j < J && energyFrames_[static_cast<size_t>(j)] == k;
            deliverFrame(model, k, print, print ? energies_[static_cast<size_t>(j)] : 0.0);
            if (print)
                ++j;
            ++model.sampleCounter;
        }
    }
    model.excitationActive = counts && counts[frames - 1] != 0;
    if (shape_ == RoomShape::kCircle)
        writeRings();
}

void StepEngine::ringJob(void* context, int, int)
{
    StepEngine& e = *static_cast<StepEngine*>(context);
    const int N = e.harmonics_;
    const int blocks = e.resonators_ / N; // the rings, then the outputs' block
    for (int p = e.claim(); p < blocks; p = e.claim()) {
        const size_t base = static_cast<size_t>(p) * static_cast<size_t>(N);
        double* state = e.arrays_.state + base;
        double* previous = e.arrays_.previousState + base;
        double* input = e.arrays_.input + base;
        if (p < e.rings_) {
            const double* factor = e.arrays_.ringFactors.data() + base;
            for (int h = 0; h < N; ++h) {
                state[h] = factor[h] * e.ringState_[static_cast<size_t>(h)];
                previous[h] = factor[h] * e.ringPrevious_[static_cast<size_t>(h)];
                input[h] = factor[h] * e.ringInput_[static_cast<size_t>(h)];
            }
        } else {
            std::copy_n(e.ringState_.begin(), N, state);
            std::copy_n(e.ringPrevious_.begin(), N, previous);
            std::copy_n(e.ringInput_.begin(), N, input);
        }
    }
}

void StepEngine::writeRings()
{
    runJob(&StepEngine::ringJob, this, resonators_, resonators_ / harmonics_);
}
