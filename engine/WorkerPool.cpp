#include "WorkerPool.h"

#include <algorithm>

namespace {

// Long enough to bridge the gap between the jobs of consecutive steps, short
// enough that an idle pool soon stops taking a core from others.
constexpr int spinLimit = 4000;

// The gate of a job: its generation in the upper half, then whether it is
// run by runShared, whether that caller has finished its share, and the
// workers inside it.
constexpr unsigned long long sharedBit = 1ull << 31;
constexpr unsigned long long closedBit = 1ull << 30;
constexpr unsigned long long insideMask = closedBit - 1;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

WorkerPool::WorkerPool(int threads) : threads_(std::max(threads, 1))
{
    workers_.reserve(static_cast<size_t>(threads_ - 1));
    try {
        for (int w = 1; w < threads_; ++w)
            workers_.emplace_back([this, w] { work(w); });
    } catch (...) {
        // Threads already running must be joined before the vector goes.
        stop();
        throw;
    }
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::stop()
{
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

int WorkerPool::hardwareThreads()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void WorkerPool::publish(Job job, void* context, unsigned long long gateFlags)
{
    job_ = job;
    context_ = context;
    const unsigned generation = generation_.load(std::memory_order_relaxed) + 1;
    gate_.store(static_cast<unsigned long long>(generation) << 32 | gateFlags, std::memory_order_relaxed);
    // The release publishes job_, context_, the open gate (and the count of
    // workers run waits for) to the workers.
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
}

void WorkerPool::run(Job job, void* context)
{
    if (threads_ == 1) {
        job(context, 0, 1);
        return;
    }
    pending_.store(threads_ - 1, std::memory_order_relaxed);
    publish(job, context, 0);

    job(context, 0, threads_);

    int spins = 0;
    for (int left = pending_.load(std::memory_order_acquire); left != 0;
         left = pending_.load(std::memory_order_acquire)) {
        if (++spins < spinLimit)
            relax();
        else
            pending_.wait(left, std::memory_order_acquire);
    }
}

void WorkerPool::runShared(Job job, void* context)
{
    if (threads_ == 1) {
        job(context, 0, 1);
        return;
    }
    publish(job, context, sharedBit);

    job(context, 0, threads_);

    // No worker enters from now on; those inside finish their share.
    unsigned long long gate = gate_.fetch_or(closedBit, std::memory_order_acq_rel) | closedBit;
    for (int spins = 0; (gate & insideMask) != 0; gate = gate_.load(std::memory_order_acquire)) {
        if (++spins < spinLimit)
            relax();
        else
            std::this_thread::yield();
    }
}

void WorkerPool::work(int worker)
{
    unsigned seen = 0;
    for (;;) {
        unsigned now = generation_.load(std::memory_order_acquire);
        for (int spins = 0; now == seen; now = generation_.load(std::memory_order_acquire)) {
            if (++spins < spinLimit)
                relax();
            else
                generation_.wait(seen, std::memory_order_acquire);
        }
        seen = now;
        if (stopping_)
            return;
        unsigned long long gate = gate_.load(std::memory_order_acquire);
        if ((gate >> 32) != now)
            continue; // a later job has started already: wake for that one
        if (gate & sharedBit) {
            // Enter only while the caller is still at its share of this job.
            bool entered = false;
            while ((gate >> 32) == now && (gate & closedBit) == 0) {
                if (gate_.compare_exchange_weak(gate, gate + 1, std::memory_order_acq_rel)) {
                    entered = true;
                    break;
                }
            }
            if (entered) {
                job_(context_, worker, threads_);
                gate_.fetch_sub(1, std::memory_order_release);
            }
            continue;
        }
        job_(context_, worker, threads_);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            pending_.notify_one();
    }
}
