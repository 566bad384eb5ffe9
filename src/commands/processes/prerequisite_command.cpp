/*
 * Answers the versions command: it waits for the start-up work kept in the application state,
 * adopts the login path again if asked, then probes the prerequisites with what was adopted.
 */
#include "commands/processes/command_groups.hpp"
#include "core/application.hpp"
#include "core/command_table.hpp"
#include "host/processes/login_path.hpp"
#include "host/processes/prerequisite_probes.hpp"
#include "platform/environment.hpp"

namespace varnok::host {
namespace {

Result<Json> versions(core::CommandCall& call) {
    const bool readopt = call.args.boolean("readopt");
    const bool login = call.args.boolean("login");
    if (call.args.failed()) return call.args.failure();

    auto& environment = platform::Environment::process();
    auto& state = call.app.state().adopted;
    // Waiting before taking the lock keeps others from being held up meanwhile. The lock then
    // covers the probes too, so another call's readopt cannot change state.adopted while they read
    // it.
    if (state.start_up.valid()) state.start_up.wait();
    std::lock_guard guard(state.lock);
    if (readopt) state.adopted = adopt_with_login_path(environment);
    return prerequisites(environment, state.adopted, login);
}

}  // namespace

void register_prerequisite_command(core::CommandTable& table) {
    table.add("versions", core::Runs::async, versions);
}

}  // namespace varnok::host
