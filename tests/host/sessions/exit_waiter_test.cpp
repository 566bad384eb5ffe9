// A pane's end is recorded only once its output reader has stopped, so a capture taken after the
// end has every byte the shell wrote, however late the reader runs on a busy machine.

#include "host/sessions/exit_waiter.hpp"

#include <unistd.h>

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace varnok::host {
namespace {

using namespace std::chrono_literals;

bool has_ended(PaneState& state) {
    std::lock_guard guard(state.lock);
    return state.exit.has_value();
}

TEST(ExitWaiter, RecordsTheEndOnlyOnceTheReaderHasStopped) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    close(report[1]);  // the keeper's report is gone: the shell's end is known at once
    auto output = std::make_shared<PaneOutput>();
    auto state = std::make_shared<PaneState>();
    state->life = PaneLife::running;
    PaneTable table;
    start_exit_waiter(ExitWaiter{"1-1", "window", std::make_unique<platform::ShellWatch>(report[0]), output, state,
                                 &table, true});

    // Output still on its way holds the end back; no pause in it counts as its end.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(has_ended(*state));

    {
        std::lock_guard guard(output->lock);
        output->read_to_end = true;
    }
    output->reader_stopped.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!has_ended(*state) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(has_ended(*state));
}

}  // namespace
}  // namespace varnok::host
