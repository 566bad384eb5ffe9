// free_port: ends what listens on a port, and only what its answer names.

#include "fake_programs.hpp"
#include "loopback_listener.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnok::testing {
namespace {

struct Listener {
    pid_t pid;
    uint16_t port;
};

// A child process listening on 127.0.0.1 on a free port.
Listener start_listener() {
    const LoopbackListener socket = listen_on_loopback();
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) pause();
    }
    close(socket.fd);
    return {pid, socket.port};
}

// Ends what lsof names, and answers an error while the port stays held.
TEST(FreePort, EndsTheListenersOrSaysThePortIsStillHeld) {
    TempDir broken_bin;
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
        const Listener listener = start_listener();
        if (!c.listening) {
            kill(listener.pid, SIGKILL);
            waitpid(listener.pid, nullptr, 0);
        }
        auto reply = app.call("free_port", {{"port", listener.port}});
        const bool ended = c.lsof == Lsof::real;
        if (c.still_held.empty()) {
            ASSERT_TRUE(reply.ok) << c.what << ": " << reply.error;
            EXPECT_EQ(reply.value, ended ? Json::array({std::to_string(listener.pid)}) : Json::array()) << c.what;
        } else {
            EXPECT_EQ(reply.error, "port " + std::to_string(listener.port) + " is still in use" + c.still_held)
                << c.what;
        }
        if (!c.listening) continue;
        int status = 0;
        if (ended) {
            ASSERT_EQ(waitpid(listener.pid, &status, 0), listener.pid) << c.what;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.what;
        } else {
            EXPECT_EQ(waitpid(listener.pid, &status, WNOHANG), 0) << c.what << ": nothing is ended";
            kill(listener.pid, SIGKILL);
            waitpid(listener.pid, nullptr, 0);
        }
    }
}

TEST(FreePort, AnswersEveryPieceButKillsOnlyProcessIdsOtherThanItsOwn) {
    FakePrograms fakes{"lsof"};
    const Listener listener = start_listener();
    const std::string pid = std::to_string(listener.pid);
    // $PPID is the app itself; the listener's own id comes last.
    AppUnderTest app(fakes.app_options({{"FAKE_DO", "printf 'x12 1 0 -5\\n%s\\n" + pid + "\\n' $PPID"}}));
    auto reply = app.call("free_port", {{"port", listener.port}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, Json::array({"x12", "1", "0", "-5", std::to_string(app.pid()), pid}));
    EXPECT_TRUE(app.call("turns_running").ok);
    EXPECT_FALSE(app.wait_exit(0ms));
    int status = 0;
    EXPECT_EQ(waitpid(listener.pid, &status, 0), listener.pid);
}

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
