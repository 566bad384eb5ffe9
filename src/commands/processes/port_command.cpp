#include "app/command_table.hpp"
#include "commands/processes/command_groups.hpp"
#include "host/env/program_lookup.hpp"
#include "platform/process_liveness.hpp"
#include "platform/spawn/spawn.hpp"

#include <signal.h>
#include <unistd.h>

#include <sstream>

namespace varnok::host {
namespace {

std::vector<std::string> listeners_on(uint16_t port) {
    auto& environment = platform::Environment::process();
    platform::SpawnOptions options;
    options.program = env::which("lsof", environment);
    options.args = {"-t", "-iTCP:" + std::to_string(port), "-sTCP:LISTEN"};
    options.environment = environment.for_child();
    auto finished = platform::run_to_end(std::move(options));
    if (!finished) return {};
    std::vector<std::string> pieces;
    std::istringstream words(finished->stdout_text);
    for (std::string piece; words >> piece;) pieces.push_back(piece);
    return pieces;
}

// Only a piece that is a process id, and never this process.
void end_process(const std::string& piece) {
    pid_t pid;
    if (!platform::parse_pid(piece, pid) || pid == getpid()) return;
    ::kill(pid, SIGKILL);
}

Result<Json> free_port(app::CommandCall& call) {
    auto port = call.args.u16("port");
    if (call.args.failed()) return call.args.failure();
    Json ended = Json::array();
    for (auto& piece : listeners_on(port)) {
        end_process(piece);
        ended.push_back(piece);
    }
    return ended;
}

}  // namespace

void register_port_command(app::CommandTable& table) { table.add("free_port", app::Runs::async, free_port); }

}  // namespace varnok::host
