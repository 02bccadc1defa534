#pragma once

#include <atomic>
#include <thread>
#include <vector>

/// A fixed set of worker threads that run one job at a time together with
/// the calling thread. Threads are made once, in the constructor; running a
/// job allocates nothing and takes no lock: workers spin briefly on a
/// generation counter and then sleep on it.
class WorkerPool {
public:
    /// Called on every thread with its number (0 is the caller) and the count.
    using Job = void (*)(void* context, int worker, int workers);

    /// `threads` counts the caller: 1 makes no worker.
    explicit WorkerPool(int threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    int threads() const { return threads_; }

    /// Runs `job` on all threads and returns when every one has finished.
    void run(Job job, void* context);

    /// Runs `job` on the caller and on the workers that start it before the
    /// caller has finished its own call; returns when those have finished.
    /// For jobs that hand out their work through a shared counter: a worker
    /// the system has not scheduled in time is not waited for.
    void runShared(Job job, void* context);

    /// Number of hardware threads, at least 1.
    static int hardwareThreads();

private:
    // Hands `job` to the workers: a new generation, its gate open (shared or not).
    void publish(Job job, void* context, unsigned long long gateFlags);
    void work(int worker);
    void stop();

    int threads_;
    std::vector<std::thread> workers_;
    Job job_ = nullptr;
    void* context_ = nullptr;
    bool stopping_ = false;
    alignas(64) std::atomic<unsigned> generation_{0};
    alignas(64) std::atomic<int> pending_{0};
    // The generation of the current job and, for runShared, who is inside.
    alignas(64) std::atomic<unsigned long long> gate_{0};
};
