#include "WorkerPool.h"

#include <algorithm>

namespace {

// Long enough to bridge the gap between the jobs of consecutive steps, short
// enough that an idle pool soon stops taking a core from others.
constexpr int spinLimit = 4000;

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

void WorkerPool::run(Job job, void* context)
{
    if (threads_ == 1) {
        job(context, 0, 1);
        return;
    }
    job_ = job;
    context_ = context;
    pending_.store(threads_ - 1, std::memory_order_relaxed);
    // The release publishes job_ and context_ to the workers.
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();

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
        job_(context_, worker, threads_);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            pending_.notify_one();
    }
}
