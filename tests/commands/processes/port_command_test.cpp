// free_port: ends what listens on a port, and only what its answer names.

#include "fake_programs.hpp"
#include "loopback_listener.hpp"
#include "support/forked_child.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnok::testing {
namespace {

// A child process listening on 127.0.0.1 on a free port.
struct Listener {
    // The child is forked while the socket is already listening, so it inherits the descriptor.
    // The body then closes the parent's copy, which leaves the child as the only holder: the port
    // is free once the child is dead. After construction only socket.port is of use, as socket.fd
    // is closed.
    Listener() : socket(listen_on_loopback()), child([] {
        for (;;) pause();
    }) {
        close(socket.fd);
    }
    // Has to stay declared before child: members are initialised in declaration order, and the
    // child can only inherit a socket that exists when it is forked.
    LoopbackListener socket;
    ForkedChild child;
};

// An empty status means the child had not ended within the wait, and counts as not killed.
bool killed_by_sigkill(std::optional<int> status) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
}

// Ends what lsof names, and answers an error while the port stays held.
TEST(FreePort, EndsTheListenersOrSaysThePortIsStillHeld) {
    TempDir broken_bin;
    // The file exists and is executable, but its interpreter does not exist, so starting it fails
    // with ENOENT. That is the "os error 2" expected below.
    write_file(broken_bin / "lsof", "#!/nonexistent/interpreter\n", 0755);
    FakePrograms blind{"lsof"};  // prints nothing
    enum class Lsof { real, blind, broken };
    struct Case {
        const char* what;
        Lsof lsof;
        bool listening;
        std::string still_held;  // the error after "port <n> is still in use"; empty: answered
    };
    const std::vector<Case> cases = {
        {"a listener lsof shows", Lsof::real, true, ""},
        {"a listener lsof does not show", Lsof::blind, true, " by a process that lsof does not show"},
        {"a listener and no lsof", Lsof::broken, true,
         ": lsof, which finds what holds it, cannot be started: No such file or directory (os error 2)"},
        {"a free port and no lsof", Lsof::broken, false, ""},
    };
    for (const auto& c : cases) {
        AppOptions options = c.lsof == Lsof::blind ? blind.app_options() : AppOptions{};
        if (c.lsof == Lsof::broken) options.path_prefix = {broken_bin.path()};
        AppUnderTest app(options);
        Listener listener;
        const std::string pid = std::to_string(listener.child.pid());
        // With its only holder killed, the port number is known to be free, which gives the row
        // without a listener.
        if (!c.listening) listener.child.kill();
        auto reply = app.call("free_port", {{"port", listener.socket.port}});
        const bool ended = c.lsof == Lsof::real;
        if (c.still_held.empty()) {
            ASSERT_TRUE(reply.ok) << c.what << ": " << reply.error;
            EXPECT_EQ(reply.value, ended ? Json::array({pid}) : Json::array()) << c.what;
        } else {
            EXPECT_EQ(reply.error, "port " + std::to_string(listener.socket.port) + " is still in use" + c.still_held)
                << c.what;
        }
        if (!c.listening) continue;
        if (ended) {
            EXPECT_TRUE(killed_by_sigkill(listener.child.wait(10s))) << c.what;
        } else {
            // An empty result from a wait of 0 ms means that the child is still running.
            EXPECT_FALSE(listener.child.wait(0ms)) << c.what << ": nothing is ended";
        }
    }
}

// Passed to kill(), 0 and -5 would signal whole process groups and 1 is init, so the answer may
// list such pieces but no signal may follow from them. The app's own id is listed as well, and the
// app has to survive it.
TEST(FreePort, AnswersEveryPieceButKillsOnlyProcessIdsOtherThanItsOwn) {
    FakePrograms fakes{"lsof"};
    Listener listener;
    const std::string pid = std::to_string(listener.child.pid());
    // $PPID is the app itself; the listener's own id comes last.
    AppUnderTest app(fakes.app_options({{"FAKE_DO", "printf 'x12 1 0 -5\\n%s\\n" + pid + "\\n' $PPID"}}));
    auto reply = app.call("free_port", {{"port", listener.socket.port}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, Json::array({"x12", "1", "0", "-5", std::to_string(app.pid()), pid}));
    // A further answer shows that the app did not end itself, neither by its own id nor through
    // the group that 0 stands for.
    EXPECT_TRUE(app.call("turns_running").ok);
    EXPECT_FALSE(app.wait_exit(0ms));
    EXPECT_TRUE(killed_by_sigkill(listener.child.wait(10s)));
}

// The fake would print 12345, so an empty answer shows that its output was not used. The test
// relies on nothing listening on port 9.
TEST(FreePort, AFreePortIsAnsweredWithoutAskingLsof) {
    FakePrograms fakes{"lsof"};
    AppUnderTest app(fakes.app_options({{"KID", "free"}, {"FAKE_DO", "echo 12345"}}));
    auto reply = app.call("free_port", {{"port", 9}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, Json::array());
    EXPECT_FALSE(fakes.arguments("lsof", "free", 0ms));
}

}  // namespace
}  // namespace varnok::testing
