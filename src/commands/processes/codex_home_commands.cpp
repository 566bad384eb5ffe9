/*
 * Keeps separate CODEX_HOME directories under the state root and answers two commands that use
 * them. codex_link_auth picks and creates the home that was asked for, then makes its auth.json a
 * symbolic link to the one in the user's own ~/.codex. codex_models runs codex against the card
 * home to get its model list. Both create the directory they use, so neither expects to find it
 * there.
 */
#include "base/os_error.hpp"
#include "commands/processes/command_groups.hpp"
#include "core/command_table.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/path_list.hpp"
#include "host/env/state_layout.hpp"
#include "host/env/state_root.hpp"
#include "host/processes/prerequisite_probes.hpp"
#include "platform/environment.hpp"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace varnok::host {
namespace {

// Checks the request before any directory is made, so an unknown home, or the assistant without a
// valid project id, leaves nothing behind. The id becomes part of a path, hence the path component
// check. The last line may dereference project because only the assistant case gets that far.
Result<std::string> codex_home_directory(const platform::Environment& environment, const std::string& home,
                                         const std::optional<std::string>& project) {
    if (home == "assistant") {
        if (!project) return fail("the assistant's Codex home needs a project");
        if (auto checked = env::check_path_component("project id", *project); !checked) return checked.failure();
    } else if (home != "card" && home != "action") {
        return fail("no Codex home called " + home);
    }
    auto root = env::state_home(environment);
    if (!root) return root.failure();
    if (home == "card") return env::created_directory(env::card_codex_home(*root));
    if (home == "action") return env::created_directory(env::action_codex_home(*root));
    return env::created_directory(env::assistant_codex_home(env::project_directory(*root, *project)));
}

bool links_to(const fs::path& link, const fs::path& target) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(link, error))) return false;
    const fs::path points_at = fs::read_symlink(link, error);
    return !error && env::same_directory(points_at.native(), target.native());
}

Result<void> link_sign_in(const fs::path& link, const fs::path& source) {
    if (links_to(link, source)) return {};
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and is unlinked; left in place, it would make symlink fail with EEXIST. A regular file is
    // replaced the same way, while a directory makes unlink fail.
    if (fs::symlink_status(link, error).type() != fs::file_type::not_found) {
        if (::unlink(link.c_str()) != 0) return fail(os_failure(link.native(), errno));
    }
    if (::symlink(source.c_str(), link.c_str()) != 0) return fail(os_failure(link.native(), errno));
    return {};
}

Result<Json> codex_link_auth(core::CommandCall& call) {
    auto home = call.args.string("home");
    auto project = call.args.optional_string("project");
    if (call.args.failed()) return call.args.failure();

    auto& environment = platform::Environment::process();
    auto user_home = env::user_home(environment);
    if (!user_home) return user_home.failure();
    const fs::path source = fs::path(*user_home) / ".codex" / "auth.json";
    auto directory = codex_home_directory(environment, home, project);
    if (!directory) return directory.failure();
    if (auto linked = link_sign_in(fs::path(*directory) / "auth.json", source); !linked) return linked.failure();
    return Json(nullptr);
}

// Answers null on every failure, from an unknown state root to a non-zero exit, so the caller gets
// no reason. On success the answer is codex's standard output as one unparsed string.
Result<Json> codex_models(core::CommandCall&) {
    auto& environment = platform::Environment::process();
    auto root = env::state_home(environment);
    if (!root) return Json(nullptr);
    auto home = env::created_directory(env::card_codex_home(*root));
    if (!home) return Json(nullptr);
    auto finished = run_probe("codex", {"debug", "models"}, environment, {{"CODEX_HOME", *home}});
    if (!finished || finished->code != 0) return Json(nullptr);
    return Json(std::move(finished->stdout_text));
}

}  // namespace

void register_codex_home_commands(core::CommandTable& table) {
    table.add("codex_link_auth", core::Runs::sync, codex_link_auth);
    table.add("codex_models", core::Runs::async, codex_models);
}

}  // namespace varnok::host
