// The worker pool: run reaches every thread; runShared hands every item of a
// shared counter out exactly once, however late the workers wake, also when
// jobs of both kinds follow each other closely.

#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

struct Items {
    std::atomic<int> next{0};
    std::vector<int> done;
    int runs = 0;
    explicit Items(int count) : done(static_cast<size_t>(count), 0) {}
};

void claimJob(void* context, int, int)
{
    Items& items = *static_cast<Items*>(context);
    const int count = static_cast<int>(items.done.size());
    for (int i = items.next.fetch_add(1); i < count; i = items.next.fetch_add(1))
        ++items.done[static_cast<size_t>(i)]; // each index is claimed by one thread only
}

struct Threads {
    std::atomic<int> calls{0};
    std::atomic<unsigned> seen{0};
};

void everyThreadJob(void* context, int worker, int)
{
    Threads& threads = *static_cast<Threads*>(context);
    threads.calls.fetch_add(1);
    threads.seen.fetch_or(1u << worker);
}

TEST(WorkerPool, SharedJobsDoEveryItemOnceAndPlainJobsReachEveryThread)
{
    for (int threads : {1, 2, 3}) {
        WorkerPool pool(threads);
        Items items(64);
        for (int run = 0; run < 3000; ++run) {
            items.next.store(0);
            pool.runShared(&claimJob, &items);
            if (run % 7 == 0) {
                Threads all;
                pool.run(&everyThreadJob, &all);
                ASSERT_EQ(all.calls.load(), threads) << "run " << run;
                ASSERT_EQ(all.seen.load(), (1u << threads) - 1) << "run " << run;
            }
        }
        for (size_t i = 0; i < items.done.size(); ++i)
            EXPECT_EQ(items.done[i], 3000) << threads << " threads, item " << i;
    }
}

} // namespace
