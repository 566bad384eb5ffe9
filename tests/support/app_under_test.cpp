/*
 * Starts the application as a child process in a scratch directory and speaks to it over a Unix
 * socket, one JSON message per line. Callers write requests from their own thread, while a single
 * reader thread files each incoming message as a reply under its id or as an event in order of
 * arrival. Both sides meet at one mutex and one condition variable. When the socket ends, the
 * reader marks the connection closed, which wakes the waiters so that they fail early instead of
 * sitting out their time-outs.
 */
#include "support/app_under_test.hpp"

#include "platform/environment.hpp"
#include "platform/unix_socket.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace varnok::testing {
namespace {

constexpr auto start_limit = std::chrono::seconds(90);

// Later steps win: the inherited variables without the unset ones, then the defaults, then the
// test's own `env`. A PATH given in `env` therefore replaces the prefixed one too.
std::vector<std::string> child_environment(const AppOptions& options, const std::string& state_root,
                                           const std::string& home, const std::string& bridge) {
    std::vector<std::string> inherited;
    for (auto& entry : platform::Environment::process().for_child()) {
        const auto name = entry.substr(0, entry.find('='));
        if (std::find(options.unset.begin(), options.unset.end(), name) == options.unset.end()) {
            inherited.push_back(std::move(entry));
        }
    }
    platform::Environment environment(std::move(inherited));
    // The app under test opens no windows unless a test asks for a display.
    environment.set("DISPLAY", "");
    environment.set("WAYLAND_DISPLAY", "");
    // Unsetting VARNOK_HOME has to suppress its default as well, or the removal would be undone
    // here.
    const bool keeps_state_root = std::find(options.unset.begin(), options.unset.end(), "VARNOK_HOME") != options.unset.end();
    if (!keeps_state_root) environment.set("VARNOK_HOME", state_root);
    environment.set("HOME", home);
    environment.set("VARNOK_TEST_BRIDGE", bridge);
    std::string path = environment.get("PATH").value_or("/usr/bin:/bin");
    // Going backwards keeps the caller's order: {a, b} before /usr/bin becomes b:/usr/bin, then
    // a:b:/usr/bin.
    for (auto it = options.path_prefix.rbegin(); it != options.path_prefix.rend(); ++it) path = *it + ":" + path;
    environment.set("PATH", path);
    for (const auto& [name, value] : options.env) environment.set(name, value);
    return environment.for_child();
}

// The wait asks for no stopped children, so a status that is not an exit is a death by signal:
// SIGKILL (9) gives 137.
int status_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

}  // namespace

std::string varnok_binary() {
    if (const char* path = std::getenv("VARNOK_BIN")) return path;
    return VARNOK_BINARY_PATH;
}

AppOptions options_with_env(std::map<std::string, std::string> env) {
    AppOptions options;
    options.env = std::move(env);
    return options;
}

AppUnderTest::AppUnderTest(AppOptions options)
    : state_root_(scratch_ / "state"), home_(scratch_ / "home"), bridge_path_(scratch_ / "bridge.sock") {
    std::filesystem::create_directories(home_);
    // Everything that allocates is done before the fork. The child has only the forking thread, so
    // a lock held by another thread at that moment would stay locked in it.
    auto environment = child_environment(options, state_root_, home_, bridge_path_);
    std::vector<std::string> arguments{varnok_binary()};
    arguments.insert(arguments.end(), options.args.begin(), options.args.end());
    auto argv = platform::c_string_array(arguments);
    auto envp = platform::c_string_array(environment);

    pid_ = fork();
    if (pid_ == 0) {
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers copied from the test
        // process, and wait_exit then reports 127.
        _exit(127);
    }
    // The bridge listens once the start-up has loaded the desktop library (the login shell's PATH
    // is asked meanwhile, in the background), which takes many seconds on a busy machine or under
    // sanitizers: the wait ends when it listens or the process ends, and the limit only bounds a
    // process that hangs.
    const auto deadline = std::chrono::steady_clock::now() + start_limit;
    while (socket_ < 0 && std::chrono::steady_clock::now() < deadline) {
        if (auto connected = platform::connect_unix(bridge_path_)) {
            socket_ = *connected;
            break;
        }
        if (wait_exit(0ms)) break;
        std::this_thread::sleep_for(10ms);
    }
    if (socket_ < 0) return;  // the process ended or never listened: calls answer an error
    reader_ = std::thread([this] { read_messages(); });
}

AppUnderTest::~AppUnderTest() {
    // A recorded status means the process was reaped, and its id may since have passed to another.
    if (!exit_status_) {
        kill(pid_, SIGKILL);
        wait_exit(5s);
    }
    // The shutdown wakes a reader blocked on the socket. Closing waits until after the join, so
    // the descriptor number cannot be reused while the reader still reads from it.
    if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
    if (socket_ >= 0) close(socket_);
}

Reply AppUnderTest::call(const std::string& command, const Json& args, std::chrono::milliseconds timeout) {
    return call_as("main", command, args, timeout);
}

Reply AppUnderTest::call_as(const std::string& window, const std::string& command, const Json& args,
                            std::chrono::milliseconds timeout) {
    long id;
    {
        std::lock_guard guard(lock_);
        // Ids are not reused, so a reply that comes after its call timed out cannot be taken for
        // the answer to a later one.
        id = next_id_++;
    }
    if (socket_ < 0) return Reply{false, nullptr, "the app is not running"};
    const Json request = {{"id", id}, {"cmd", command}, {"args", args}, {"window", window}};
    platform::write_all(socket_, request.dump() + "\n");
    std::unique_lock guard(lock_);
    // The second look at the replies matters when the connection has closed: an answer that
    // arrived before the close is still returned.
    if (!arrived_.wait_for(guard, timeout, [&] { return replies_.count(id) > 0 || closed_; }) ||
        !replies_.count(id)) {
        // Copied under the lock, which is then released because how_it_ended may wait up to 200
        // ms.
        const bool closed = closed_;
        guard.unlock();
        return Reply{false, nullptr, "no reply to " + command + (closed ? how_it_ended() : "")};
    }
    Reply reply = std::move(replies_[id]);
    replies_.erase(id);
    return reply;
}

std::optional<Json> AppUnderTest::wait_event(const std::string& name, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    std::optional<Json> found;
    // The predicate also takes the event, which is sound because it runs under the lock and the
    // wait ends once it returns true. It runs before any sleeping, so events that came before this
    // call count, and it looks through them before it considers the close.
    arrived_.wait_for(guard, timeout, [&] {
        for (size_t i = 0; i < events_.size(); ++i) {
            if (!taken_[i] && events_[i].name == name) {
                // Marked, not erased, so that events() still returns the whole history.
                taken_[i] = true;
                found = events_[i].payload;
                return true;
            }
        }
        return closed_;
    });
    return found;
}

std::vector<Event> AppUnderTest::events() const {
    std::lock_guard guard(lock_);
    return events_;
}

void AppUnderTest::send_signal(int signal_number) { kill(pid_, signal_number); }

// After the app closed its end of the bridge: how its process ended, when it did. A call left
// without an answer by an app that died says so, with the signal that ended it.
std::string AppUnderTest::how_it_ended() {
    // The socket can close shortly before the process can be reaped, hence the short wait.
    const auto status = wait_exit(200ms);
    if (!status) return "";
    if (*status > 128) return " (the app was ended by signal " + std::to_string(*status - 128) + ")";
    return " (the app exited with " + std::to_string(*status) + ")";
}

// A child's status can be collected only once, so it is kept and later calls return it at once. A
// time-out of 0 still makes one check.
std::optional<int> AppUnderTest::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exit_status_) {
        int status;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            exit_status_ = status_code(status);
            break;
        }
        if (ended < 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(5ms);
    }
    return exit_status_;
}

void AppUnderTest::read_messages() {
    std::string pending, line;
    while (platform::read_line(socket_, pending, line)) {
        // Parsing without exceptions turns a malformed line into a discarded value, which matches
        // neither branch below; an exception leaving this thread would end the whole test program.
        auto message = Json::parse(line, nullptr, false);
        std::lock_guard guard(lock_);
        if (message.contains("event")) {
            events_.push_back({message["event"].get<std::string>(), message["payload"]});
            taken_.push_back(false);
        } else if (message.contains("id") && message["id"].is_number_integer()) {
            Reply reply;
            // The presence of the key decides, so a command that answers null still succeeds.
            reply.ok = message.contains("ok");
            if (reply.ok) reply.value = message["ok"];
            else reply.error = message.value("err", "");
            replies_[message["id"].get<long>()] = std::move(reply);
        }
        // All waiters are woken because each looks for its own id or event name.
        arrived_.notify_all();
    }
    std::lock_guard guard(lock_);
    // Set under the lock, so a waiter that has just checked its condition cannot miss the wake-up.
    closed_ = true;
    arrived_.notify_all();
}

}  // namespace varnok::testing
