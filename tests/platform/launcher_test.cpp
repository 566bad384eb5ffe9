// The launcher every host command starts programs with.

#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>

namespace varnok::testing {
namespace {

// Runs the line through the shell by absolute path with this process's own environment; a test
// changes the returned options for whatever else it needs.
platform::SpawnOptions shell_line(const std::string& line) {
    platform::SpawnOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", line};
    options.environment = platform::Environment::process().for_child();
    return options;
}

TEST(Launcher, ChildrenGetDefaultSigpipeAndNoInput) {
    signal(SIGPIPE, SIG_IGN);  // as the app does
    // `head` leaves after one line, so the next writes of `yes` hit a closed pipe. Had the child
    // inherited the ignored signal, `yes` would see a write error and report it on stderr. `cat`
    // then meets the end of its input at once and exits 0, which gives "in: 0".
    auto finished = platform::run_to_end(shell_line("yes | head -n 1; cat; echo \"in: $?\""));
    ASSERT_TRUE(finished.ok()) << finished.error();
    EXPECT_EQ(finished->stdout_text, "y\nin: 0\n");
    EXPECT_EQ(finished->stderr_text, "");  // `yes` died of SIGPIPE instead of complaining
    signal(SIGPIPE, SIG_DFL);
}

TEST(Launcher, ABareNameIsNeverRunFromTheWorkingDirectory) {
    TempDir work;
    // Mode 0755 makes the planted script runnable, so the failure expected below cannot come from
    // its permissions.
    write_file(work / "git", "#!/bin/sh\necho planted\n", 0755);
    auto options = shell_line("");
    options.program = "git";
    options.args = {};
    options.cwd = work.path();
    auto finished = platform::run_to_end(options);
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error(), "No such file or directory (os error 2)");
}

TEST(Launcher, OutputIsDecodedLossilyAndExitCodesAreKept) {
    auto finished = platform::run_to_end(shell_line("printf 'a\\377b'; kill -TERM $$"));
    ASSERT_TRUE(finished.ok());
    // The shell's printf turns \377 into the byte 0xFF, which is not valid UTF-8 and comes back as
    // U+FFFD (EF BF BD). The literal is split because "b" would otherwise be read as part of the
    // hex escape.
    EXPECT_EQ(finished->stdout_text, "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(finished->code, 128 + SIGTERM);
}

TEST(Launcher, OutputPastItsLimitEndsTheRunAndIsCutThere) {
    struct Case {
        std::string line;
        size_t limit;
        std::string out;
        bool cut;
    };
    std::string thousand_bytes_of_yes;
    for (int line = 0; line < 500; ++line) thousand_bytes_of_yes += "y\n";
    // A limit of 0 means no limit. Output that exactly fills its limit is not cut: 5 bytes under a
    // limit of 5 pass whole, while a sixth sets the flag and is dropped.
    const std::vector<Case> cases = {
        {"printf 12345", 0, "12345", false},
        {"printf 12345", 5, "12345", false},
        {"printf 123456", 5, "12345", true},
        // A program that would print for ever is ended, not read to the end.
        {"yes", 1000, thousand_bytes_of_yes, true},
    };
    for (const auto& c : cases) {
        auto options = shell_line(c.line);
        options.stdout_limit = c.limit;
        auto finished = platform::run_to_end(options);
        ASSERT_TRUE(finished.ok()) << finished.error();
        EXPECT_EQ(finished->stdout_cut, c.cut) << c.line;
        EXPECT_EQ(finished->stdout_text, c.out) << c.line;
    }
}

}  // namespace
}  // namespace varnok::testing
