#include "platform/unix_socket.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace varnok::platform {
namespace {

// The lowest descriptor number not in use: a limit of that many leaves none free.
rlim_t lowest_free_descriptor() {
    for (rlim_t number = 0;; ++number) {
        if (!std::filesystem::exists("/proc/self/fd/" + std::to_string(number))) return number;
    }
}

// Out of descriptors, a waiting connection stays queued and the accepting
// loop pauses between tries instead of spinning on the same failure.
TEST(UnixSocket, AcceptOutOfDescriptorsPausesAndKeepsTheConnection) {
    const std::string address = std::string(1, '\0') + "varnok-accept-test-" + std::to_string(getpid());
    auto listener = listen_unix(address);
    ASSERT_TRUE(listener) << listener.error();
    auto client = connect_unix(address);
    ASSERT_TRUE(client) << client.error();

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    const rlimit tight{lowest_free_descriptor(), original.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    int tries = 0, accepted = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until && accepted < 0) {
        accepted = accept_client(*listener);
        ++tries;
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);

    EXPECT_EQ(accepted, -1);
    EXPECT_LT(tries, 20);  // a spinning loop makes thousands of tries in that time
    accepted = accept_client(*listener);
    EXPECT_GE(accepted, 0);
    EXPECT_TRUE(write_all(*client, "hello\n"));
    std::string pending, line;
    EXPECT_TRUE(read_line(accepted, pending, line));
    EXPECT_EQ(line, "hello");
    close(accepted);
    close(*client);
    close(*listener);
}

}  // namespace
}  // namespace varnok::platform
