/*
 * Runs a prepared SimulationRun on a worker thread, one chunk at a time, and only while the ring
 * has room for the chunk. The mixed, level-set stereo frames go into the ring, and a field is put
 * on the grid when one is asked for. The caller's side and the worker share `going_`, `busy_`,
 * `run_`, `pendingWork_` and `quit_` under `mutex_`; counters, the gain and the finished flag are
 * atomics that other threads read without the lock. The calls must come in this order: `attach`
 * (left parked), `resume`, then `park` before anyone else touches the run, and `detach` or
 * destruction at the end.
 */
#include "ListenStepper.h"

#include "SimulationModel.h"
#include "SimulationRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>

ListenStepper::Setup ListenStepper::Setup::forRate(double sampleRate)
{
    Setup setup;
    // Seconds are rounded to the nearest whole frame, never below 1. At 48000 Hz, 0.010 s gives a
    // 480-frame chunk (capped at `kBlockFrames`) and 0.080 s a 3840-frame ring.
    const auto frames = [sampleRate](double seconds) { return std::max(1, static_cast<int>(std::lround(sampleRate * seconds))); };
    setup.chunkFrames = std::min(frames(0.010), SimulationRun::kBlockFrames);
    // The ring is what a stepper kept from its core by busy ones may fall
    // behind before the sound breaks, and what the picture runs ahead of it.
    setup.ringFrames = std::max(frames(0.080), 2 * setup.chunkFrames);
    setup.level.sampleRate = sampleRate;
    return setup;
}

ListenStepper::ListenStepper(std::function<void()> onThread)
    : thread_([this, onThread = std::move(onThread)] {
          if (onThread)
              onThread();
          loop();
      })
{
}

ListenStepper::~ListenStepper()
{
    // Detaching first parks the worker and removes the taps from the outputs before the thread is
    // told to quit and joined.
    detach();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ListenStepper::attach(SimulationRun& run, const Setup& setup)
{
    // The worker is parked before the setup is replaced, and the lock is held until the taps are
    // set, so the loop cannot wake on a half-built setup.
    detach();
    std::lock_guard<std::mutex> lock(mutex_);
    run_ = &run;
    setup_ = setup;
    // The ring must hold at least one chunk; otherwise `canStep` would wait for `room() >=
    // chunkFrames` and never become true.
    setup_.chunkFrames = std::clamp(setup_.chunkFrames, 1, SimulationRun::kBlockFrames);
    setup_.ringFrames = std::max(setup_.ringFrames, setup_.chunkFrames);
    const size_t sources = setup_.mix.sources.size();
    // There is one tap per mix source, each with a buffer of one chunk. `tapData_` keeps pointers
    // into those buffers for `mix()`, so it is rebuilt whenever `taps_` is reassigned.
    taps_.assign(sources, SampleTap{});
    tapData_.assign(sources, nullptr);
    for (size_t s = 0; s < sources; ++s) {
        taps_[s].samples.assign(static_cast<size_t>(setup_.chunkFrames), 0.0);
        tapData_[s] = taps_[s].samples.data();
    }
    stereo_.assign(2 * static_cast<size_t>(setup_.chunkFrames), 0.0);
    frames_.assign(2 * static_cast<size_t>(setup_.chunkFrames), 0.0f);
    ring_.resize(setup_.ringFrames);
    level_ = ListenLevel(setup_.level);
    level_.start(setup_.expectedPeak);
    gain_.store(level_.gain(), std::memory_order_relaxed);
    stepped_.store(0, std::memory_order_relaxed);
    fieldWanted_.store(false, std::memory_order_relaxed);
    fieldCount_.store(0, std::memory_order_relaxed);
    // The field frame starts at the run's current step counter, so `fieldFrame()` is meaningful
    // before the first field is put on the grid.
    fieldFrame_.store(run.model().sampleCounter, std::memory_order_relaxed);
    finished_.store(false, std::memory_order_release);
    setTaps(true);
}

void ListenStepper::detach()
{
    // `park` takes `mutex_` itself, so it must run before the lock below is taken.
    park();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!run_)
        return;
    setTaps(false);
    run_ = nullptr;
}

bool ListenStepper::attached() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return run_ != nullptr;
}

void ListenStepper::setTaps(bool on)
{
    // A source index beyond the model's outputs is skipped. Each tap points into `taps_`, which
    // must not reallocate while the run is attached.
    std::vector<OutputPoint>& outputs = run_->model().outputs;
    for (size_t s = 0; s < setup_.mix.sources.size(); ++s) {
        const size_t index = static_cast<size_t>(setup_.mix.sources[s]);
        if (index < outputs.size())
            outputs[index].tap = on ? &taps_[s] : nullptr;
    }
}

void ListenStepper::resume()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!run_)
            return;
        // Records may have moved since attach (a model's lists are
        // reassigned only while parked): the taps are set again.
        setTaps(true);
        going_ = true;
    }
    wake_.notify_all();
}

void ListenStepper::park()
{
    std::unique_lock<std::mutex> lock(mutex_);
    going_ = false;
    // Because `going_` is cleared under the lock, both `canStep` and `wantsField` are false once
    // `busy_` drops. Work passed to `runOnThread` does not set `busy_`, so `park` does not wait
    // for it.
    idle_.wait(lock, [this] { return !busy_; });
}

void ListenStepper::requestField()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is stored under the mutex so the worker's wait predicate cannot check it just
        // before it is set and miss the wake-up.
        fieldWanted_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
}

void ListenStepper::runOnThread(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingWork_ = std::move(work);
    }
    wake_.notify_all();
}

void ListenStepper::runPendingWork(std::unique_lock<std::mutex>& lock)
{
    if (!pendingWork_)
        return;
    // The work is moved out and cleared before the lock is released, so a `runOnThread` call made
    // while it runs queues new work instead of being lost.
    std::function<void()> work = std::move(pendingWork_);
    pendingWork_ = nullptr;
    lock.unlock();
    work();
    lock.lock();
}

void ListenStepper::roomMade()
{
    {
        // Taken so that a stepper about to wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
    }
    wake_.notify_all();
}

bool ListenStepper::canStep() const
{
    if (!going_ || !run_ || finished_.load(std::memory_order_relaxed))
        return false;
    // The chunk is shortened to what is left before `stepLimit`. For example, with a limit of
    // 1000, a counter at 900 and a 220-frame chunk, only 100 frames of ring room are needed. When
    // `wanted <= 0`, stepping is allowed so that `stepChunk` can mark the run finished.
    long long wanted = setup_.chunkFrames;
    if (setup_.stepLimit > 0)
        wanted = std::min(wanted, setup_.stepLimit - static_cast<long long>(run_->model().sampleCounter));
    return wanted <= 0 || ring_.room() >= wanted;
}

bool ListenStepper::wantsField() const
{
    return going_ && run_ && fieldWanted_.load(std::memory_order_relaxed);
}

void ListenStepper::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        runPendingWork(lock);
        const bool field = wantsField();
        const bool step = canStep();
        if (!field && !step) {
            wake_.wait(lock, [this] { return quit_ || canStep() || wantsField() || pendingWork_; });
            continue;
        }
        // `busy_` is set before the lock is dropped, which keeps `park()` waiting until the field
        // and the chunk are done.
        busy_ = true;
        lock.unlock();
        // With nothing to step, waiting a moment for the drawing to let go
        // of the grid costs nothing; with frames to step, the field waits.
        if (field)
            putField(std::chrono::milliseconds(step ? 0 : 2));
        if (step)
            stepChunk();
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

bool ListenStepper::putField(std::chrono::milliseconds patience)
{
    std::unique_lock<std::timed_mutex> grid(fieldMutex_, std::defer_lock);
    // A patience of zero only tries the lock once. On failure `fieldWanted_` stays set, and the
    // next pass of the loop tries again.
    if (!(patience.count() > 0 ? grid.try_lock_for(patience) : grid.try_lock()))
        return false;
    run_->synthesize();
    // `fieldFrame_` is released before the count is raised, so a reader that acquires the new
    // `fieldCount()` also sees the matching frame.
    fieldFrame_.store(run_->model().sampleCounter, std::memory_order_release);
    fieldWanted_.store(false, std::memory_order_relaxed);
    fieldCount_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void ListenStepper::stepChunk()
{
    SimulationModel& model = run_->model();
    // The chunk is also limited by the ring's current room.
    long long frames = std::min<long long>(setup_.chunkFrames, ring_.room());
    if (setup_.stepLimit > 0)
        frames = std::min(frames, setup_.stepLimit - static_cast<long long>(model.sampleCounter));
    // `canStep` guaranteed room for any positive `wanted`, so zero or fewer frames here means the
    // step limit has been reached.
    if (frames <= 0) {
        finished_.store(true, std::memory_order_release);
        return;
    }
    // Counts are reset so that each tap's count tells how many samples this chunk gave.
    for (SampleTap& tap : taps_)
        tap.count = 0;
    const int done = static_cast<int>(run_->advance(frames));
    if (done == 0) {
        finished_.store(true, std::memory_order_release);
        return;
    }
    // A source that gave fewer samples than were stepped is heard silent for the rest.
    for (SampleTap& tap : taps_)
        std::fill(tap.samples.begin() + tap.count, tap.samples.begin() + done, 0.0);
    // `stereo_` holds interleaved left/right values, two per frame, which is why the copy to float
    // covers `2 * done` entries.
    setup_.mix.mix(tapData_.data(), done, stereo_.data());
    level_.process(stereo_.data(), done);
    for (int i = 0; i < 2 * done; ++i)
        frames_[static_cast<size_t>(i)] = static_cast<float>(stereo_[static_cast<size_t>(i)]);
    ring_.write(frames_.data(), done);
    gain_.store(level_.gain(), std::memory_order_relaxed);
    stepped_.fetch_add(done, std::memory_order_relaxed);
    // The run is finished at its own step limit or at the model's longest run, whichever comes
    // first.
    if ((setup_.stepLimit > 0 && model.sampleCounter >= setup_.stepLimit)
        || model.sampleCounter >= SimulationModel::kMaxSteps)
        finished_.store(true, std::memory_order_release);
}
