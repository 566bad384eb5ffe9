// The Linux layer below the panes: keepers end whole process trees, and
// agent slots are shared through locked files.

#include "platform/environment.hpp"
#include "platform/terminal/keeper.hpp"
#include "platform/terminal/pty.hpp"
#include "platform/terminal/slot_lock.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace varnok::platform {
namespace {

using namespace std::chrono_literals;

// A keeper running a script on a terminal that stays open as long as this
// lives (closing the master end would hang the shell up).
struct ShOnTerminal {
    std::unique_ptr<Pty> terminal;
    StartedKeeper started;
};

ShOnTerminal start_sh(const std::string& script) {
    auto pair = open_pty(80, 24);
    EXPECT_TRUE(pair.ok());
    auto started = start_keeper(
        ShellCommand{.program = "/bin/sh", .arguments = {"-c", script}, .environment = Environment::process().for_child()},
        pair->slave);
    close(pair->slave);
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    return ShOnTerminal{std::make_unique<Pty>(UniqueFd(pair->master)), std::move(*started)};
}

std::vector<pid_t> wait_for_pids(const std::string& path, size_t count) {
    std::vector<pid_t> pids;
    for (int attempt = 0; attempt < 500 && pids.size() < count; ++attempt) {
        std::this_thread::sleep_for(10ms);
        pids.clear();
        std::ifstream file(path);
        for (pid_t pid; file >> pid;) pids.push_back(pid);
    }
    return pids;
}

TEST(Keeper, ReportsHowTheShellEnded) {
    EXPECT_EQ(start_sh("exit 7").started.watch->wait().code, 7u);
    const ShellEnd killed = start_sh("kill -TERM $$").started.watch->wait();
    EXPECT_FALSE(killed.code);
    EXPECT_EQ(killed.signal, SIGTERM);
}

TEST(Keeper, AStartThatCannotRunItsProgramFails) {
    auto pair = open_pty(80, 24);
    ASSERT_TRUE(pair.ok());
    auto started = start_keeper(ShellCommand{.program = "/nonexistent/sh"}, pair->slave);
    close(pair->slave);
    close(pair->master);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "/nonexistent/sh: No such file or directory (os error 2)");
}

TEST(Keeper, ReleasingEndsTheWholeTreeAlsoWhatLeftTheShell) {
    testing::TempDir dir;
    const std::string pids = dir / "pids";
    // They ignore the hang-up the shell's end sends to its process group.
    auto [terminal, started] = start_sh("trap '' HUP; setsid sh -c 'echo $$ >> " + pids + "; exec sleep 60' & "
                            "(sh -c 'echo $$ >> " + pids + "; exec sleep 60' &); exit 0");
    EXPECT_EQ(started.watch->wait().code, 0u);  // the shell is gone, its escapees are not
    const auto escapees = wait_for_pids(pids, 2);
    ASSERT_EQ(escapees.size(), 2u);
    for (pid_t pid : escapees) EXPECT_EQ(kill(pid, 0), 0);

    started.keeper->release();
    EXPECT_TRUE(started.keeper->wait_gone(5s));
    for (pid_t pid : escapees) EXPECT_NE(kill(pid, 0), 0) << pid;
}

// What runs below a keeper is the agent's: it may look up its keeper in /proc
// and try to get hold of the lifeline there, to keep the tree alive after the
// release or to make the keeper let go of it.
TEST(Keeper, NothingBelowCanReachTheLifeline) {
    const struct {
        const char* what;
        const char* attack;  // $1: the keeper's pid; runs "$2" (records its pid, then sleeps) when done
    } cases[] = {
        {"keeps a second end of the lifeline open", "sh -c \"$2\" 9>>/proc/$1/fd/3 2>/dev/null || sh -c \"$2\""},
        {"writes the let-go byte into it", "printf g 2>/dev/null >>/proc/$1/fd/3; sh -c \"$2\""},
    };
    for (const auto& test : cases) {
        testing::TempDir dir;
        const std::string pids = dir / "pids";
        const std::string holder = "echo $$ >> " + pids + "; exec sleep 60";
        auto [terminal, started] = start_sh("setsid sh -c '" + std::string(test.attack) + "' sh $PPID '" + holder +
                                            "' & exec sleep 60");
        const auto escapees = wait_for_pids(pids, 1);
        ASSERT_EQ(escapees.size(), 1u) << test.what;

        started.keeper->release();
        EXPECT_TRUE(started.keeper->wait_gone(5s)) << test.what;
        EXPECT_NE(kill(escapees[0], 0), 0) << test.what << ": the escapee outlived its keeper";
        kill(-getpgid(escapees[0]), SIGKILL);  // what got away must not outlive the test either
        started.keeper->wait_gone(5s);
    }
}

class Slots : public ::testing::Test {
protected:
    void SetUp() override { Environment::process().set("VARNOK_SLOT_DIR", dir.path() + "/slots"); }
    void TearDown() override { Environment::process().set("VARNOK_SLOT_DIR", ""); }

    static std::unique_ptr<SlotLock> claim() {
        auto claimed = claim_slot();
        EXPECT_TRUE(claimed.ok() && claimed->has_value());
        return std::move(**claimed);
    }

    testing::TempDir dir;
};

TEST_F(Slots, TheLowestFreeIndexIsTakenAndCounted) {
    EXPECT_EQ(count_taken_slots(), 0);
    auto first = claim();
    auto second = claim();
    auto third = claim();
    EXPECT_EQ(first->index(), 0u);
    EXPECT_EQ(third->index(), 2u);
    EXPECT_EQ(count_taken_slots(), 3);
    first.reset();
    EXPECT_EQ(count_taken_slots(), 2);
    EXPECT_EQ(claim()->index(), 0u);
    struct stat status;
    ASSERT_EQ(stat((dir.path() + "/slots").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 01777u);
}

TEST_F(Slots, ALinkUnderASlotsNameIsNeverFollowed) {
    ASSERT_EQ(mkdir((dir.path() + "/slots").c_str(), 01777), 0);
    const std::string target = dir / "victim";
    testing::write_file(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), (dir.path() + "/slots/0").c_str()), 0);
    auto claimed = claim();
    EXPECT_EQ(claimed->index(), 1u);
    EXPECT_EQ(count_taken_slots(), 1);
    std::ifstream victim(target);
    std::string content;
    victim >> content;
    EXPECT_EQ(content, "keep");
}

// Anyone on the machine can put something else than a file under a slot's
// name. It makes only that slot unusable: nothing waits on it (a FIFO opened
// for reading waits for a writer) and the other slots stay claimable.
TEST_F(Slots, SomethingElseThanAFileUnderASlotsNameIsPassedOver) {
    const struct {
        const char* what;
        std::function<bool(const std::string&)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; }},
        // Ours but not writable: the read-only open for another user's slot.
        {"a read-only FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0444) == 0; }},
        {"a directory", [](const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }},
        {"a socket",
         [](const std::string& path) {
             sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
             path.copy(address.sun_path, sizeof address.sun_path - 1);
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             close(fd);
             return bound;
         }},
    };
    for (const auto& test : cases) {
        const std::string slots = dir.path() + "/slots-" + std::to_string(&test - cases);
        Environment::process().set("VARNOK_SLOT_DIR", slots);
        ASSERT_EQ(mkdir(slots.c_str(), 01777), 0);
        ASSERT_TRUE(test.make(slots + "/0")) << test.what;

        auto answers = std::async(std::launch::async, [] {
            const int before = count_taken_slots();
            auto claimed = claim_slot();
            const std::string index = !claimed ? claimed.error() : !*claimed ? "none" : std::to_string((**claimed)->index());
            return std::make_tuple(before, index, count_taken_slots());
        });
        if (answers.wait_for(5s) != std::future_status::ready) {
            ADD_FAILURE() << test.what << ": the slots wait on it";
            // Lets a waiting open through, so the test can end.
            for (int i = 0; i < 2; ++i) close(open((slots + "/0").c_str(), O_RDWR | O_NONBLOCK));
        }
        const auto [before, index, taken] = answers.get();
        EXPECT_EQ(before, 0) << test.what;
        EXPECT_EQ(index, "1") << test.what;
        EXPECT_EQ(taken, 1) << test.what;
    }
}

}  // namespace
}  // namespace varnok::platform
