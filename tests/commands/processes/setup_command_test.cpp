// run_setup: outputs, exit codes, the time limit and background processes.

#include "support/app_under_test.hpp"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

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

TEST(RunSetup, TheLimitKillsTheRunAlsoAfterTheShellHasEnded) {
    AppUnderTest app(options_with_env({{"VARNOK_SETUP_LIMIT_MS", "400"}}));
    TempDir work;
    struct Case {
        std::string command;
        std::string stdout_text;
    };
    for (const Case& c : {Case{"echo started; sleep 30", "started\n"},
                          Case{"echo started; (sleep 30; echo never) & exit 0", "started\n"}}) {
        auto reply = app.call("run_setup", {{"cwd", work.path()}, {"command", c.command}});
        ASSERT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.value, (Json{{"code", 124}, {"stdout", c.stdout_text}, {"stderr", kill_notice}})) << c.command;
    }
}

}  // namespace
}  // namespace varnok::testing
