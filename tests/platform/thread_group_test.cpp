#include "platform/thread_group.hpp"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace varnok::platform {
namespace {

using namespace std::chrono_literals;

TEST(ThreadGroup, DestructionWaitsForEveryThread) {
    std::atomic<int> finished = 0;
    {
        ThreadGroup group;
        for (int i = 0; i < 8; ++i) {
            group.start([&finished] {
                std::this_thread::sleep_for(20ms);
                ++finished;
            });
        }
    }
    EXPECT_EQ(finished, 8);
}

// Each thread starts the next, while the earlier ones have ended and while the
// group is being destroyed: every one of them runs and is joined.
TEST(ThreadGroup, AThreadMayStartTheNextOneUpToTheGroupsEnd) {
    constexpr int chain = 50;
    std::atomic<int> finished = 0;
    {
        ThreadGroup group;
        auto step = std::make_shared<std::function<void(int)>>();
        *step = [&group, &finished, weak = std::weak_ptr(step)](int left) {
            ++finished;
            if (left > 1) group.start([next = weak.lock(), left] { (*next)(left - 1); });
        };
        group.start([step] { (*step)(chain); });
    }
    EXPECT_EQ(finished, chain);
}

}  // namespace
}  // namespace varnok::platform
