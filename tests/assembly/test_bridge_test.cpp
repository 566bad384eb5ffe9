// The test bridge in-process: a reply that comes after its client has gone
// reaches nothing else, and the bridge's end disconnects its clients and joins
// their threads.

#include "assembly/test_bridge.hpp"

#include "base/json.hpp"
#include "platform/unix_socket.hpp"
#include "support/temp_dir.hpp"

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

namespace varnok::app {
namespace {

using namespace std::chrono_literals;

size_t thread_count() {
    size_t count = 0;
    DIR* listing = opendir("/proc/self/task");
    while (dirent* entry = readdir(listing)) count += entry->d_name[0] != '.';
    closedir(listing);
    return count;
}

std::set<int> open_descriptors() {
    std::set<int> open;
    DIR* listing = opendir("/proc/self/fd");
    while (dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
    }
    open.erase(dirfd(listing));
    closedir(listing);
    return open;
}

template <typename Condition>
bool wait_until(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// "now" is answered at once; the reply of anything else is kept for the test.
struct Commands {
    std::mutex lock;
    std::vector<TestBridge::Reply> kept;

    TestBridge::Handler handler() {
        return [this](std::string, std::string command, Json, TestBridge::Reply reply) {
            if (command == "now") return reply(Json("now"));
            std::lock_guard guard(lock);
            kept.push_back(std::move(reply));
        };
    }

    size_t kept_count() {
        std::lock_guard guard(lock);
        return kept.size();
    }
};

TEST(TestBridge, AReplyAfterItsClientHasGoneReachesNothingElse) {
    testing::TempDir dir;
    Commands commands;
    auto bridge = TestBridge::listen(dir / "bridge", commands.handler());
    ASSERT_TRUE(bridge.ok()) << bridge.error();
    const size_t idle_threads = thread_count();
    const std::set<int> before = open_descriptors();

    auto client = platform::connect_unix(dir / "bridge");
    ASSERT_TRUE(client.ok());
    platform::write_all(*client, R"({"id":1,"cmd":"later"})" "\n");
    ASSERT_TRUE(wait_until([&] { return commands.kept_count() == 1; }));
    // The bridge's end of the connection: the one descriptor that came besides the client's.
    std::set<int> came;
    for (int fd : open_descriptors()) {
        if (!before.contains(fd) && fd != *client) came.insert(fd);
    }
    ASSERT_EQ(came.size(), 1u);
    const int bridge_end = *came.begin();
    close(*client);
    ASSERT_TRUE(wait_until([&] { return thread_count() == idle_threads; })) << "the bridge never saw its client go";

    // Should the bridge have let go of its end, its number goes to a socket of someone else.
    int stranger[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, stranger), 0);
    const bool number_free = !open_descriptors().contains(bridge_end);
    if (number_free) ASSERT_EQ(dup2(stranger[0], bridge_end), bridge_end);
    commands.kept[0](Json("late"));
    char byte;
    for (int end : stranger) EXPECT_EQ(recv(end, &byte, 1, 0), -1) << "the late reply reached another socket";
    if (number_free) close(bridge_end);
    close(stranger[0]);
    close(stranger[1]);
}

TEST(TestBridge, ItsEndDisconnectsItsClients) {
    testing::TempDir dir;
    Commands commands;
    auto bridge = TestBridge::listen(dir / "bridge", commands.handler());
    ASSERT_TRUE(bridge.ok()) << bridge.error();
    auto client = platform::connect_unix(dir / "bridge");
    ASSERT_TRUE(client.ok());
    platform::write_all(*client, R"({"id":1,"cmd":"now"})" "\n");
    std::string pending, line;
    ASSERT_TRUE(platform::read_line(*client, pending, line));
    EXPECT_EQ(Json::parse(line), (Json{{"id", 1}, {"ok", "now"}}));

    auto ended = std::async(std::launch::async, [&bridge] { bridge->reset(); });
    EXPECT_EQ(ended.wait_for(10s), std::future_status::ready) << "the bridge's end waits for its client";
    ended.wait();
    EXPECT_FALSE(platform::read_line(*client, pending, line));
    close(*client);
}

}  // namespace
}  // namespace varnok::app
