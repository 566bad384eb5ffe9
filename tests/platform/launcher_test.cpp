// The launcher every host command starts programs with.

#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>

namespace varnok::testing {
namespace {

platform::SpawnOptions shell_line(const std::string& line) {
    platform::SpawnOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", line};
    options.environment = platform::Environment::process().for_child();
    return options;
}

TEST(Launcher, ChildrenGetDefaultSigpipeAndNoInput) {
    signal(SIGPIPE, SIG_IGN);  // as the app does
    auto finished = platform::run_to_end(shell_line("yes | head -n 1; cat; echo \"in: $?\""));
    ASSERT_TRUE(finished.ok()) << finished.error();
    EXPECT_EQ(finished->stdout_text, "y\nin: 0\n");
    EXPECT_EQ(finished->stderr_text, "");  // `yes` died of SIGPIPE instead of complaining
    signal(SIGPIPE, SIG_DFL);
}

TEST(Launcher, ABareNameIsNeverRunFromTheWorkingDirectory) {
    TempDir work;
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
    EXPECT_EQ(finished->stdout_text, "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(finished->code, 128 + SIGTERM);
}

}  // namespace
}  // namespace varnok::testing
