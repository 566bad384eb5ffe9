// run_setup: outputs, exit codes, the time limit and background processes.

#include "support/app_under_test.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <thread>

namespace varnok::testing {
namespace {

// Whether the file holds a line by now.
bool eventually_written(const std::string& path) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (std::filesystem::exists(path) && read_file(path).ends_with("\n")) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

const std::string kill_notice = "\nvarnok: still running after 20 minutes, so it was killed.\n";

TEST(RunSetup, AnswersBothOutputsAndTheExitCode) {
    AppUnderTest app;
    TempDir work;
    auto reply = app.call("run_setup", {{"cwd", work.path()}, {"command", "pwd; echo bad >&2; exit 3"}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, (Json{{"code", 3}, {"stdout", work.path() + "\n"}, {"stderr", "bad\n"}}));

    auto late = app.call("run_setup", {{"cwd", work.path()}, {"command", "(sleep 0.3; echo late) & echo early"}});
    EXPECT_EQ(late.value["stdout"], "early\nlate\n");  // a background process holding the output is waited for

    auto missing = app.call("run_setup", {{"cwd", work / "missing"}, {"command", "true"}});
    EXPECT_EQ(missing.error, "sh: No such file or directory (os error 2)");
}

// The limit ends every process of the run, also those that left the shell's
// session or process group; a run that ended by itself leaves alone what no
// longer holds its outputs.
TEST(RunSetup, TheLimitEndsTheWholeRun) {
    // Long enough for a shell to start and print on a busy machine, under sanitizers too.
    AppUnderTest app(options_with_env({{"VARNOK_SETUP_LIMIT_MS", "6000"}}));
    TempDir work;
    const std::string pid_file = work / "pid";
    const std::string record_pid = "sh -c 'echo $$ > " + pid_file + "; exec sleep 30'";
    struct Case {
        std::string command;
        int code;
        std::string stdout_text;
        bool leftover_runs;  // whether the recorded process still runs after the answer
    };
    const std::vector<Case> cases = {
        {"echo started; " + record_pid, 124, "started\n", false},
        {"echo started; " + record_pid + " & exit 0", 124, "started\n", false},
        {"echo started; setsid " + record_pid + " & exit 0", 124, "started\n", false},
        {"(setsid " + record_pid + " > /dev/null 2>&1 &); echo started; sleep 30", 124, "started\n", false},
        {"setsid " + record_pid + " > /dev/null 2>&1 & echo done", 0, "done\n", true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(pid_file);
        auto reply = app.call("run_setup", {{"cwd", work.path()}, {"command", c.command}});
        ASSERT_TRUE(reply.ok) << reply.error;
        const std::string notice = c.code == 124 ? kill_notice : "";
        EXPECT_EQ(reply.value, (Json{{"code", c.code}, {"stdout", c.stdout_text}, {"stderr", notice}})) << c.command;
        ASSERT_TRUE(eventually_written(pid_file)) << c.command;
        const pid_t leftover = std::stoi(read_file(pid_file));
        EXPECT_EQ(kill(leftover, 0) == 0, c.leftover_runs) << c.command;
        if (c.leftover_runs) kill(leftover, SIGKILL);
    }
}

}  // namespace
}  // namespace varnok::testing
