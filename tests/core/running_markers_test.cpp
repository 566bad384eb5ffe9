/*
 * Starts real app processes and looks into the `running` directory of their state root, where a
 * running instance keeps a file named after its process id. Tests that look for a marker first
 * wait for the app to answer a call, since the marker is there by then. They cover the sweep at
 * start-up and what the different ways of ending leave behind.
 */
#include "support/app_under_test.hpp"
#include "support/forked_child.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted to compare as a list.
std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The child exits at once and is reaped by waitpid, so its id names no process any more, not even
// a zombie. `_exit` keeps the child from running the test program's own exit handlers.
pid_t ended_process_id() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Waits until the app answers, which it does only once its loop runs, after
// the marker is written.
void wait_until_running(AppUnderTest& app) { ASSERT_TRUE(app.call("owns_agents").ok); }

// Points a new app at a given state root, so that two instances can share one `running` directory.
AppOptions sharing(const std::string& state_root) {
    AppOptions options;
    options.env = {{"VARNOK_HOME", state_root}};
    return options;
}

// Sweeping takes more than a check that the id is in use: the live `sleep` process loses its
// marker as well, because it is not the app. Names that are no process id go too, while a
// directory stays even though its name is a dead id.
TEST(RunningMarkers, StartUpSweepsWhatIsNotALiveInstanceOfOurs) {
    AppUnderTest first;
    wait_until_running(first);
    const std::string running = first.state_root() + "/running";

    ForkedChild other_program([] { execl("/bin/sleep", "sleep", "30", nullptr); });
    const std::string dead = std::to_string(ended_process_id());
    const std::string dead_directory = std::to_string(ended_process_id());
    write_file(running + "/" + dead, "");
    write_file(running + "/" + std::to_string(other_program.pid()), "");
    write_file(running + "/12a", "");
    write_file(running + "/x.y", "");
    fs::create_directory(running + "/" + dead_directory);

    AppUnderTest second(sharing(first.state_root()));
    wait_until_running(second);
    // The other program has to live until the second app has swept; killed earlier, it would only
    // repeat the dead-id case.
    other_program.kill();

    // Sorted as text, like the names from `entries`, since ids of different lengths order
    // differently as numbers.
    std::vector<std::string> expected = {std::to_string(first.pid()), std::to_string(second.pid()), dead_directory};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(running), expected);
    EXPECT_EQ(fs::file_size(running + "/" + std::to_string(second.pid())), 0u);
}

TEST(RunningMarkers, APlainFileNamedRunningBecomesTheDirectory) {
    TempDir dir;
    write_file(dir / "state/running", "not a directory");
    AppUnderTest app(sharing(dir / "state"));
    wait_until_running(app);
    EXPECT_EQ(entries(dir / "state/running"), std::vector<std::string>{std::to_string(app.pid())});
}

// The exit command and SIGTERM both end with status 0 and remove the marker. SIGKILL cannot be
// caught, so the process has no chance to clean up and its file remains.
TEST(RunningMarkers, AnExplicitExitRemovesTheMarkerAndAKillLeavesIt) {
    AppUnderTest quitting;
    wait_until_running(quitting);
    const std::string quitting_marker = quitting.state_root() + "/running/" + std::to_string(quitting.pid());
    EXPECT_TRUE(fs::exists(quitting_marker));
    EXPECT_TRUE(quitting.call("plugin:process|exit", {{"code", 0}}).ok);
    EXPECT_EQ(quitting.wait_exit(), 0);
    EXPECT_FALSE(fs::exists(quitting_marker));

    AppUnderTest terminated;
    wait_until_running(terminated);
    terminated.send_signal(SIGTERM);
    EXPECT_EQ(terminated.wait_exit(), 0);
    EXPECT_FALSE(fs::exists(terminated.state_root() + "/running/" + std::to_string(terminated.pid())));

    AppUnderTest killed;
    wait_until_running(killed);
    killed.send_signal(SIGKILL);
    // A process ended by a signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
    EXPECT_EQ(killed.wait_exit(), 128 + SIGKILL);
    EXPECT_TRUE(fs::exists(killed.state_root() + "/running/" + std::to_string(killed.pid())));
}

// The text "0" is not converted to a number. After the refusal the app still answers, and a later
// exit with 7 ends it with that status.
TEST(RunningMarkers, AnExitWithoutAnIntegerCodeIsRefused) {
    AppUnderTest app;
    const auto refused = app.call("plugin:process|exit", {{"code", "0"}});
    EXPECT_EQ(refused.error, "invalid args `code` for command `plugin:process|exit`: invalid type: string \"0\", expected i32");
    EXPECT_TRUE(app.call("owns_agents").ok);
    EXPECT_TRUE(app.call("plugin:process|exit", {{"code", 7}}).ok);
    EXPECT_EQ(app.wait_exit(), 7);
}

}  // namespace
}  // namespace varnok::testing
