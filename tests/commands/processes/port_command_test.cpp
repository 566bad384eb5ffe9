// free_port: ends what listens on a port, and only what its answer names.

#include "fake_programs.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 1);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) pause();
    }
    close(fd);
    return {pid, ntohs(address.sin_port)};
}

TEST(FreePort, EndsTheProcessListeningOnThePort) {
    const Listener listener = start_listener();
    AppUnderTest app;
    auto reply = app.call("free_port", {{"port", listener.port}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, Json::array({std::to_string(listener.pid)}));
    int status = 0;
    ASSERT_EQ(waitpid(listener.pid, &status, 0), listener.pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(app.call("free_port", {{"port", listener.port}}).value, Json::array());
}

TEST(FreePort, AnswersEveryPieceButKillsOnlyProcessIdsOtherThanItsOwn) {
    FakePrograms fakes{"lsof"};
    // $PPID is the app itself.
    AppUnderTest app(fakes.app_options({{"FAKE_DO", "printf 'x12 1 0 -5\\n%s\\n' $PPID"}}));
    auto reply = app.call("free_port", {{"port", 9}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, Json::array({"x12", "1", "0", "-5", std::to_string(app.pid())}));
    EXPECT_TRUE(app.call("turns_running").ok);
    EXPECT_FALSE(app.wait_exit(0ms));
}

}  // namespace
}  // namespace varnok::testing
