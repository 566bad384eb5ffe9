#pragma once
// Starts the real desktop process for black-box tests and talks to it through
// its test bridge: calls commands and collects the events it sends.

#include "base/json.hpp"
#include "support/temp_dir.hpp"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnok::testing {

using namespace std::chrono_literals;

// The varnok executable under test.
std::string varnok_binary();

struct Reply {
    bool ok = false;
    Json value;         // the answer when ok
    std::string error;  // the error text otherwise
};

struct Event {
    std::string name;
    Json payload;
};

struct AppOptions {
    // Set on top of the test's own environment; VARNOK_HOME, HOME and
    // VARNOK_TEST_BRIDGE are set by default to fresh directories.
    std::map<std::string, std::string> env;
    // Removed from the test's own environment first (VARNOK_HOME too, unless
    // `env` sets it again).
    std::vector<std::string> unset;
    std::vector<std::string> args;
    // Directories put first on PATH (fake agents and programs).
    std::vector<std::string> path_prefix;
};

// Options that set only these variables.
AppOptions options_with_env(std::map<std::string, std::string> env);

class AppUnderTest {
public:
    explicit AppUnderTest(AppOptions options = {});
    ~AppUnderTest();  // kills the process if it still runs
    AppUnderTest(const AppUnderTest&) = delete;
    AppUnderTest& operator=(const AppUnderTest&) = delete;

    Reply call(const std::string& command, const Json& args = Json::object(),
               std::chrono::milliseconds timeout = 20s);
    // The same, as the page of another window ("panel") would call.
    Reply call_as(const std::string& window, const std::string& command, const Json& args = Json::object(),
                  std::chrono::milliseconds timeout = 20s);

    // The payload of the first event of that name not yet taken.
    std::optional<Json> wait_event(const std::string& name, std::chrono::milliseconds timeout = 10s);
    std::vector<Event> events() const;

    pid_t pid() const { return pid_; }
    const std::string& state_root() const { return state_root_; }
    const std::string& home() const { return home_; }
    TempDir& scratch() { return scratch_; }

    void send_signal(int signal_number);
    // The exit status (128 + signal for a death by signal), or nothing on time-out.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10s);

private:
    void read_messages();
    std::string how_it_ended();

    TempDir scratch_;
    std::string state_root_;
    std::string home_;
    std::string bridge_path_;
    pid_t pid_ = -1;
    std::optional<int> exit_status_;
    int socket_ = -1;
    std::thread reader_;

    mutable std::mutex lock_;
    std::condition_variable arrived_;
    long next_id_ = 1;
    std::map<long, Reply> replies_;
    std::vector<Event> events_;
    std::vector<bool> taken_;
    bool closed_ = false;
};

}  // namespace varnok::testing
