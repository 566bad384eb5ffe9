/*
 * Builds the session's context from environment variables, each step resting on the one before:
 * the state root comes first because the project may be looked up under it, and the project comes
 * before the events directory that may be derived from it.
 */
#include "mcp/session/context.hpp"

#include "host/env/name_checks.hpp"
#include "host/env/state_layout.hpp"
#include "host/env/state_root.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "platform/environment.hpp"

namespace varnok::mcp {
namespace {

std::string project_directory(const platform::Environment& environment, const std::string& home) {
    // The variable wins over the active project and holds a directory path, not an id.
    if (auto project = environment.non_empty_text("VARNOK_PROJECT")) return *project;
    const std::string active_id = key_text(read_active(home), "activeProjectId");
    if (active_id.empty()) return {};
    // The id becomes a directory name under the state root, so it may not lead out of it.
    if (!env::check_path_component("project id", active_id)) return {};
    return env::project_directory(home, active_id);
}

Role role_of(const platform::Environment& environment) {
    const auto role = environment.text("VARNOK_ROLE");
    if (role == "assistant") return Role::assistant;
    if (role == "action") return Role::action;
    // An unset or unknown role counts as task.
    return Role::task;
}

}  // namespace

Result<McpContext> mcp_context(const platform::Environment& environment) {
    auto home = env::state_home(environment);
    if (!home) return home.failure();
    McpContext context;
    context.home = *home;
    context.project = project_directory(environment, context.home);
    // VARNOK_EVENTS takes precedence even when a project is known.
    if (auto events = environment.non_empty_text("VARNOK_EVENTS")) context.events = *events;
    else if (!context.project.empty()) context.events = env::events_directory(context.project);
    context.task = environment.text("VARNOK_TASK").value_or("");
    context.role = role_of(environment);
    return context;
}

}  // namespace varnok::mcp
