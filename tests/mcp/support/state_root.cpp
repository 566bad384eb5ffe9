/*
 * Lays out a project directory in a fresh home and builds the environment that points a server at
 * it.
 */
#include "support/state_root.hpp"

#include <filesystem>

namespace varnok::mcp::testing {

StateRoot::StateRoot() : home(fresh_directory()) {
    project = home + "/projects/p1";
    events = project + "/events";
    std::filesystem::create_directories(events);
}

EnvList StateRoot::session(const std::string& role, const std::string& task) const {
    // HOME is the fresh directory too, so a lookup through it does not reach the user's real home.
    EnvList env = {{"HOME", home}, {"VARNOK_HOME", home}, {"VARNOK_PROJECT", project}, {"VARNOK_EVENTS", events}};
    if (!role.empty()) env.emplace_back("VARNOK_ROLE", role);
    if (!task.empty()) env.emplace_back("VARNOK_TASK", task);
    return env;
}

}  // namespace varnok::mcp::testing
