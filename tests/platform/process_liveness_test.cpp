/*
 * Checks id parsing, liveness and the killing of a process tree against real forked processes.
 * Each test first brings its processes into a known state (reaped, past their exec, or listed in a
 * file) and only then asks about them, so the answers do not depend on scheduling. Where an end
 * can only be observed from outside, the test polls within a fixed bound.
 */
#include "platform/process_liveness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "support/forked_child.hpp"
#include "support/temp_dir.hpp"

namespace varnok::platform {
namespace {

using namespace std::chrono_literals;

TEST(ProcessLiveness, ParsesOnlyDecimalIdsAboveOne) {
    pid_t pid = 0;
    EXPECT_TRUE(parse_pid("4242", pid));
    EXPECT_EQ(pid, 4242);
    // To kill(), 0 means the caller's own group and -5 the group 5, so neither may pass as a
    // process id. The last text does not fit a 32-bit pid_t.
    for (const char* refused : {"", "0", "1", "-5", "12a", " 12", "1.5", "99999999999"}) {
        EXPECT_FALSE(parse_pid(refused, pid)) << refused;
    }
}

TEST(ProcessLiveness, KnowsLiveAndEndedProcesses) {
    EXPECT_TRUE(pid_alive(std::to_string(getpid())));
    EXPECT_TRUE(runs_our_executable(getpid()));

    const pid_t child = fork();
    if (child == 0) _exit(0);
    // Reaping frees the id; until then the ended child would still hold it as a zombie.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(pid_alive(std::to_string(child)));
    EXPECT_FALSE(pid_alive("not-a-pid"));

    // The pipe closes when the child has started the other program (close-on-exec).
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    testing::ForkedChild other([] { execl("/bin/sleep", "sleep", "5", nullptr); });
    // The parent's copy of the write end has to go first, or the read below would never see the
    // end of the pipe. Without that wait the child might still be running this test's own
    // executable.
    close(started[1]);
    char ignored;
    EXPECT_EQ(read(started[0], &ignored, 1), 0);
    close(started[0]);
    EXPECT_TRUE(pid_alive(std::to_string(other.pid())));
    EXPECT_FALSE(runs_our_executable(other.pid())) << "another program under a live id is not us";
    other.kill();
}

// A killed process whose parent has not reaped it yet is a zombie: it counts as gone.
bool process_exists(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // search runs from the end. In "42 (a) b) Z 1" the last ')' is at index 8 and the state letter
    // at 10.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(ProcessLiveness, KillTreeEndsDescendantsThatLeftTheSession) {
    testing::TempDir dir;
    const std::string pids = dir / "pids";
    // A shell whose child starts a grandchild in a session of its own.
    const std::string script = "sleep 30 & echo $! >> " + pids +
                               "; sh -c 'setsid sleep 30 & echo $! >> " + pids + "; wait' & wait";
    testing::ForkedChild shell([&] { execl("/bin/sh", "sh", "-c", script.c_str(), nullptr); });
    std::vector<pid_t> descendants;
    for (int attempt = 0; attempt < 100 && descendants.size() < 2; ++attempt) {
        std::this_thread::sleep_for(20ms);
        // The file is read afresh on each try; without clearing, one id read twice would count as
        // two descendants.
        descendants.clear();
        std::ifstream in(pids);
        for (pid_t pid; in >> pid;) descendants.push_back(pid);
    }
    ASSERT_EQ(descendants.size(), 2u);

    kill_tree(shell.pid());
    EXPECT_TRUE(shell.wait(10s));
    // The descendants are not this process's children and cannot be waited for here, so their end
    // is polled for about a second.
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool any = false;
        for (pid_t pid : descendants) any = any || process_exists(pid);
        if (!any) break;
        std::this_thread::sleep_for(10ms);
    }
    for (pid_t pid : descendants) EXPECT_FALSE(process_exists(pid)) << pid;
    kill_tree(shell.pid());  // already gone: nothing happens
}

}  // namespace
}  // namespace varnok::platform
