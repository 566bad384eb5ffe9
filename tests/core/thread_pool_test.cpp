#include "core/thread_pool.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace varnok::core {
namespace {

using namespace std::chrono_literals;

TEST(ThreadPool, AQuickTaskNeverWaitsBehindABlockedOne) {
    ThreadPool pool;
    std::promise<void> release;
    std::promise<void> quick_done;
    pool.submit([blocked = release.get_future().share()] { blocked.wait(); });
    pool.submit([&quick_done] { quick_done.set_value(); });
    EXPECT_EQ(quick_done.get_future().wait_for(10s), std::future_status::ready);
    release.set_value();
}

// Workers that idled out are joined and replaced; the pool's end runs what is
// queued and waits for every task.
TEST(ThreadPool, ItsEndRunsEveryTaskAlsoAfterIdleWorkersEnded) {
    std::atomic<int> done = 0;
    {
        ThreadPool pool(1ms);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 4; ++i) {
                pool.submit([&done] {
                    std::this_thread::sleep_for(10ms);
                    ++done;
                });
            }
            std::this_thread::sleep_for(30ms);
        }
    }
    EXPECT_EQ(done, 12);
}

}  // namespace
}  // namespace varnok::core
