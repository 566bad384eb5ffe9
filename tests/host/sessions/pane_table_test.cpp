// A table of panes owns its panes' exit waiters: its end lets every pane's
// job go, which ends the shells the waiters wait for, and then joins them.

#include "host/sessions/pane_spawn.hpp"
#include "support/temp_dir.hpp"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace varnok::host {
namespace {

using namespace std::chrono_literals;

pid_t wait_for_pid(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (pid_t pid = 0; std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
        std::ifstream file(path);
        if (file >> pid) return pid;
    }
    return 0;
}

TEST(PaneTable, ItsEndEndsEveryPaneAndJoinsItsWaiters) {
    testing::TempDir dir;
    auto table = std::make_unique<PaneTable>();
    // A command window keeps its job while in the table, an agent session until its shell ends.
    for (bool replace : {true, false}) {
        const std::string name = replace ? "window" : "session";
        auto started = spawn_in_pane(PaneStart{table.get(), name, replace, dir.path(), {},
                                               "echo $$ > " + (dir / name) + "; exec sleep 600", std::nullopt, ""},
                                     std::make_unique<Job>());
        ASSERT_TRUE(started.ok()) << started.error();
    }
    const pid_t shells[] = {wait_for_pid(dir / "window"), wait_for_pid(dir / "session")};
    for (pid_t shell : shells) ASSERT_GT(shell, 0);

    auto ended = std::async(std::launch::async, [&table] { table.reset(); });
    if (ended.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the table's end waits for its panes' shells";
        for (pid_t shell : shells) kill(shell, SIGKILL);
    }
    ended.wait();
    for (pid_t shell : shells) EXPECT_NE(kill(shell, 0), 0) << shell << " outlived its table";
}

}  // namespace
}  // namespace varnok::host
