/*
 * Answers the pages' questions about the application and its host, and widens their file scope on
 * request. Two commands change state, allow_dir and varnok_home, both through the application's
 * fs_scope(); the others only report. Each handler answers a Json value or an error text, and
 * register_shell_commands ties the handlers to their command names.
 */
#include "commands/app/shell_commands.hpp"

#include "base/utf8.hpp"
#include "commands/app/machine_os.hpp"
#include "core/application.hpp"
#include "core/command_table.hpp"
#include "core/install_kind.hpp"
#include "host/agents/credentials.hpp"
#include "host/env/state_root.hpp"
#include "page_access/fs_scope.hpp"
#include "page_access/path_links.hpp"
#include "platform/environment.hpp"
#include "platform/executable_path.hpp"
#include "platform/file_status.hpp"

#include <string_view>

namespace varnok::app {
namespace {

// JSON text must be UTF-8, so a path with other bytes is refused here, with a lossy copy in the
// error so that the message itself can be passed on.
Result<Json> utf8_path(const std::string& path) {
    if (!is_valid_utf8(path)) return fail("not a UTF-8 path: " + utf8_lossy(path));
    return Json(path);
}

struct Grant {
    std::string directory;  // normalised
    std::string real;       // with its links followed
};

// The whole file system, or the whole home directory, as written or where
// the links lead.
bool too_wide(const Grant& grant) {
    // Both forms are compared, because a harmless-looking path may be a link: /tmp/x leading to /
    // has directory "/tmp/x" but real "/".
    if (grant.directory == "/" || grant.real == "/") return true;
    auto home = platform::Environment::process().non_empty_text("HOME");
    auto home_path = home ? page_access::normalize_absolute_path(*home) : std::nullopt;
    // Without a usable HOME only the root test above applies. With HOME=/home/u, a request for
    // /home/u is refused, and so is a link that leads there, while /home/u/project passes.
    return home_path && (*home_path == grant.directory || page_access::resolve_links(*home_path, true) == grant.real);
}

// The pages may widen their file access only to a real directory of the user's
// (a repository's ".git", say), never to everything.
Result<Grant> checked_grant(core::CommandCall& call, const std::string& path) {
    // The window is checked first, so another window learns nothing about which directories exist.
    if (call.window != "main") return fail("only the main window may allow a directory");
    auto normalized = page_access::normalize_absolute_path(path);
    if (!normalized) return fail("not an absolute path: " + path);
    if (!platform::is_directory(*normalized)) return fail("not a directory: " + path);
    // Links are resolved once and kept in the grant, so allow_dir hands the scope the same pair of
    // paths that too_wide has judged.
    Grant grant{*normalized, page_access::resolve_links(*normalized, true)};
    if (too_wide(grant)) return fail("too wide a directory to allow: " + path);
    return grant;
}

Result<Json> allow_dir(core::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto grant = checked_grant(call, path);
    if (!grant) return grant.failure();
    call.app.fs_scope().allow_directory(grant->directory, grant->real);
    return Json(nullptr);
}

Result<Json> billing_env(core::CommandCall&) {
    auto& environment = platform::Environment::process();
    // Only the names of the variables that are set and not empty go to the page, never their
    // values.
    Json names = Json::array();
    // Claude Code's, then Codex's.
    for (const auto* table : {&host::claude_credentials(), &host::codex_credentials()}) {
        for (auto name : *table) {
            if (environment.non_empty_text(name)) names.push_back(name);
        }
    }
    return names;
}

Result<Json> bundle_kind(core::CommandCall&) {
    const auto& kind = core::install_kind();
    if (!kind) return Json(nullptr);
    return Json(*kind);
}

// Nothing is done here; the command exists so that a page calling it gets a plain success.
Result<Json> dock_hide(core::CommandCall&) { return Json(nullptr); }

Result<Json> varnok_home(core::CommandCall& call) {
    auto& environment = platform::Environment::process();
    // Null tells the page that the variable is unset or empty; the scope is then left as it was.
    if (!environment.non_empty_text("VARNOK_HOME")) return Json(nullptr);
    auto root = env::state_home(environment);
    if (!root) return root.failure();
    // The scope is widened before the path is answered, so the page can use the path as soon as it
    // has it.
    call.app.fs_scope().allow_state_root(*root);
    return utf8_path(*root);
}

Result<Json> machine_os(core::CommandCall&) {
    const MachineOs os = read_machine_os();
    return Json{{"name", os.name}, {"version", os.version}, {"arch", os.arch}};
}

Result<Json> mcp_server(core::CommandCall&) {
    auto path = platform::executable_path();
    if (!path) return path.failure();
    return utf8_path(*path);
}

Result<Json> owns_agents(core::CommandCall&) { return Json(true); }

}  // namespace

void register_shell_commands(core::CommandTable& table) {
    table.add("allow_dir", core::Runs::sync, allow_dir);
    table.add("billing_env", core::Runs::sync, billing_env);
    table.add("bundle_kind", core::Runs::sync, bundle_kind);
    table.add("dock_hide", core::Runs::sync, dock_hide);
    table.add("varnok_home", core::Runs::sync, varnok_home);
    table.add("machine_os", core::Runs::sync, machine_os);
    table.add("mcp_server", core::Runs::sync, mcp_server);
    table.add("owns_agents", core::Runs::sync, owns_agents);
}

}  // namespace varnok::app
