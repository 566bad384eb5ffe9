#include "app/command_table.hpp"
#include "commands/processes/command_groups.hpp"
#include "commands/processes/run_output.hpp"
#include "host/env/unattended_git.hpp"
#include "host/env/untracked_diff.hpp"
#include "host/processes/git_allow_list.hpp"
#include "platform/spawn/spawn.hpp"

namespace varnok::host {
namespace {

Result<Json> git_run(app::CommandCall& call) {
    auto dir = call.args.string("dir");
    auto args = call.args.strings("args");
    if (call.args.failed()) return call.args.failure();
    if (auto allowed = check_git_arguments(args); !allowed) return allowed.failure();

    auto finished = platform::run_to_end(env::unattended_git(platform::Environment::process(), dir, args));
    if (!finished) return fail("git: " + finished.error());
    return run_output_json(*finished);
}

// The worktree's untracked, not ignored files as new files, diffed in one git run against a
// throw-away index rather than one process per file. The index never touches the worktree's own.
Result<Json> git_untracked_diff(app::CommandCall& call) {
    auto dir = call.args.string("dir");
    if (call.args.failed()) return call.args.failure();

    auto paths = env::untracked_files(dir);
    if (!paths) return paths.failure();
    auto text = env::untracked_diff(dir, *paths);
    if (!text) return text.failure();
    return Json(std::move(*text));
}

}  // namespace

void register_git_command(app::CommandTable& table) {
    table.add("git_run", app::Runs::async, git_run);
    table.add("git_untracked_diff", app::Runs::async, git_untracked_diff);
}

}  // namespace varnok::host
