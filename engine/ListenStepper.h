#pragma once

#include "ListenLevel.h"
#include "ListenMix.h"
#include "ListenRing.h"
#include "OutputPoint.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SimulationRun;

/// Steps a prepared run on a thread of its own at the pace a sound device
/// takes its frames: whenever the ring has room for a chunk, it steps one,
/// mixes the heard outputs' samples into left/right frames, sets their level
/// and puts them into the ring. The run writes its sound files as any run
/// does. Asked for a field, it puts the newest one on the mesh grid between
/// two chunks, holding fieldMutex(), which whoever draws the grid holds
/// too. Whoever else touches the run (a dialog, a new run) parks the
/// stepper first.
class ListenStepper {
public:
    struct Setup {
        ListenMix mix;
        int chunkFrames = 220;     // frames stepped at a time (10 ms at 22050 Hz)
        int ringFrames = 1764;     // frames the ring holds (80 ms)
        long long stepLimit = 0;   // the step counter stops here; 0: no limit
        double expectedPeak = 0.0; // where the level starts (ListenLevel::start)
        ListenLevelSettings level;

        /// Chunks of 10 ms, a ring of 80 ms, the level at `sampleRate`.
        static Setup forRate(double sampleRate);
    };

    /// `onThread` runs first on the stepper's own thread (to give it a
    /// priority of its own, say).
    explicit ListenStepper(std::function<void()> onThread = {});
    ListenStepper(const ListenStepper&) = delete;
    ListenStepper& operator=(const ListenStepper&) = delete;
    ~ListenStepper();

    /// Parks, then hears `run` (prepared) as `setup` says: taps on the
    /// outputs of the mix, an empty ring, the level started. Stays parked.
    void attach(SimulationRun& run, const Setup& setup);
    /// Parks and lets go of the run: its outputs lose their taps.
    void detach();
    bool attached() const;

    /// Steps go on whenever the ring has room.
    void resume();
    /// Returns once no step runs, and none will until resume().
    void park();

    /// The run steps no further: its step limit or the longest run reached.
    bool finished() const { return finished_.load(std::memory_order_acquire); }

    /// Asks for the newest field on the mesh grid; it is put there between
    /// two chunks (fieldCount() then grows).
    void requestField();
    /// Held while the field is put on the mesh grid: drawing the grid holds it too.
    std::timed_mutex& fieldMutex() { return fieldMutex_; }
    /// Fields put on the grid since attach, and the step counter of the last.
    long long fieldCount() const { return fieldCount_.load(std::memory_order_acquire); }
    long long fieldFrame() const { return fieldFrame_.load(std::memory_order_acquire); }

    ListenRing& ring() { return ring_; }
    /// The reader took frames out of the ring: the stepper may go on.
    void roomMade();
    /// Runs `work` on the stepper's own thread between two chunks, soon
    /// (a later call before it ran replaces it).
    void runOnThread(std::function<void()> work);
    /// The gain of the last frame put into the ring.
    double gain() const { return gain_.load(std::memory_order_relaxed); }
    /// Frames stepped since attach.
    long long framesStepped() const { return stepped_.load(std::memory_order_relaxed); }

private:
    void loop();
    // True when a chunk can be stepped now; under the lock.
    bool canStep() const;
    // True when a field is asked for and the run may be touched; under the lock.
    bool wantsField() const;
    // Runs the work handed to runOnThread, if any; takes the lock.
    void runPendingWork(std::unique_lock<std::mutex>& lock);
    // Puts the field on the grid unless the grid is being drawn (then it
    // waits at most `patience` for it); false when it did not.
    bool putField(std::chrono::milliseconds patience);
    // One chunk, without the lock (busy_ keeps park() waiting).
    void stepChunk();
    void setTaps(bool on);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool quit_ = false;
    bool going_ = false;
    bool busy_ = false;
    SimulationRun* run_ = nullptr;
    std::function<void()> pendingWork_;
    Setup setup_;
    ListenLevel level_;
    ListenRing ring_;
    std::vector<SampleTap> taps_;
    std::vector<const double*> tapData_;
    std::vector<double> stereo_;
    std::vector<float> frames_;
    std::timed_mutex fieldMutex_;
    std::atomic<bool> fieldWanted_{false};
    std::atomic<long long> fieldCount_{0};
    std::atomic<long long> fieldFrame_{0};
    std::atomic<bool> finished_{false};
    std::atomic<double> gain_{0.0};
    std::atomic<long long> stepped_{0};
    std::thread thread_; // last: it starts once everything it uses is there
};
