#include "commands/processes/command_groups.hpp"
#include "core/command_table.hpp"
#include "host/env/program_lookup.hpp"
#include "host/processes/port_listeners.hpp"
#include "platform/process_liveness.hpp"
#include "platform/spawn/spawn.hpp"

#include <signal.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace varnok::host {
namespace {

// A killed listener's socket closes as the process ends, a moment after the signal.
constexpr auto release_wait = std::chrono::milliseconds(2000);
constexpr auto release_poll = std::chrono::milliseconds(20);

struct Listeners {
    std::vector<std::string> pieces;  // what lsof printed, split at white space
    std::optional<std::string> lsof_error;  // why lsof could not be started
};

Listeners listeners_on(uint16_t port) {
    auto& environment = platform::Environment::process();
    platform::SpawnOptions options;
    options.program = env::which("lsof", environment);
    options.args = {"-t", "-iTCP:" + std::to_string(port), "-sTCP:LISTEN"};
    options.environment = environment.for_child();
    auto finished = platform::run_to_end(std::move(options));
    if (!finished) return {{}, finished.error()};
    Listeners listeners;
    std::istringstream words(finished->stdout_text);
    for (std::string piece; words >> piece;) listeners.pieces.push_back(piece);
    return listeners;
}

// Only a piece that is a process id, and never this process; whether it was signalled.
bool end_process(const std::string& piece) {
    pid_t pid;
    if (!platform::parse_pid(piece, pid) || pid == getpid()) return false;
    return ::kill(pid, SIGKILL) == 0;
}

// Whether nothing holds the port, once the ended processes had `wait` to let go of it.
bool released(uint16_t port, std::chrono::milliseconds wait) {
    const auto give_up = std::chrono::steady_clock::now() + wait;
    while (tcp_port_held(port)) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(release_poll);
    }
    return true;
}

std::string still_held(uint16_t port, const Listeners& listeners) {
    std::string text = "port " + std::to_string(port) + " is still in use";
    if (listeners.lsof_error) return text + ": lsof, which finds what holds it, cannot be started: " + *listeners.lsof_error;
    if (listeners.pieces.empty()) return text + " by a process that lsof does not show";
    text += " after ending";
    for (const auto& piece : listeners.pieces) text += " " + piece;
    return text;
}

Result<Json> free_port(core::CommandCall& call) {
    auto port = call.args.u16("port");
    if (call.args.failed()) return call.args.failure();
    // Nothing listens (the common case before every command run): no need to ask lsof, which takes
    // a good part of a run's start.
    if (!tcp_port_held(port)) return Json::array();
    const Listeners listeners = listeners_on(port);
    bool signalled = false;
    for (const auto& piece : listeners.pieces) signalled = end_process(piece) || signalled;
    if (!released(port, signalled ? release_wait : std::chrono::milliseconds(0))) {
        return fail(still_held(port, listeners));
    }
    return Json(listeners.pieces);
}

}  // namespace

void register_port_command(core::CommandTable& table) { table.add("free_port", core::Runs::async, free_port); }

}  // namespace varnok::host
