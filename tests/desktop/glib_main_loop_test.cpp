// Work posted to the main loop runs on the loop's thread, in the order posted, once the loop runs:
// never at once on the posting thread, which GLib would allow before the loop takes its context.

#include "desktop/glib_main_loop.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace varnok::app {
namespace {

TEST(GlibMainLoop, RunsPostedWorkOnItsThreadInOrderOnceItRuns) {
    GlibMainLoop loop;
    const std::thread::id loop_thread = std::this_thread::get_id();
    std::vector<std::string> ran;
    std::vector<std::thread::id> threads;
    auto work = [&](std::string name) {
        return [&, name] {
            ran.push_back(name);
            threads.push_back(std::this_thread::get_id());
        };
    };
    loop.post(work("first, from the loop's thread"));
    std::thread([&] { loop.post(work("second, from another thread")); }).join();
    loop.post([&] { loop.quit(3); });
    EXPECT_TRUE(ran.empty()) << ran.front();

    EXPECT_EQ(loop.run(), 3);
    EXPECT_EQ(ran, (std::vector<std::string>{"first, from the loop's thread", "second, from another thread"}));
    EXPECT_EQ(threads, (std::vector<std::thread::id>{loop_thread, loop_thread}));
}

}  // namespace
}  // namespace varnok::app
