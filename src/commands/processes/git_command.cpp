#include "commands/processes/command_groups.hpp"
#include "commands/processes/run_output.hpp"
#include "core/command_table.hpp"
#include "host/agents/claude_trust.hpp"
#include "host/env/card_git.hpp"
#include "host/env/card_view.hpp"
#include "host/env/state_root.hpp"
#include "host/env/untracked_diff.hpp"
#include "host/processes/git_allow_list.hpp"
#include "platform/spawn/spawn.hpp"

#include <csignal>

namespace varnok::host {
namespace {

// The state root whose card worktrees git is checked against: this program's own.
Result<std::string> state_root() { return env::state_home(platform::Environment::process()); }

// A command's `dir` and the state root it is checked against.
struct DirAtRoot {
    std::string dir;
    std::string root;
};

Result<DirAtRoot> dir_at_root(core::CommandCall& call) {
    auto dir = call.args.string("dir");
    if (call.args.failed()) return call.args.failure();
    auto root = state_root();
    if (!root) return root.failure();
    return DirAtRoot{std::move(dir), std::move(*root)};
}

// What git_run answers of git's output at most. The pages ask git for no text larger than a review
// shows (each file within its limits), and a page handed one string larger than this stalls; a
// 100 MB change read whole held the app at 400 MB. Past it, git is ended and the answer fails with
// a note that says why.
constexpr size_t largest_git_answer = 32 << 20;
constexpr std::string_view cut_note =
    "\nVarnok read 32 MiB of git's output, more than the app takes in one answer, and ended git there.";

Result<Json> git_run(core::CommandCall& call) {
    auto dir = call.args.string("dir");
    auto args = call.args.strings("args");
    if (call.args.failed()) return call.args.failure();
    if (auto allowed = check_git_arguments(args); !allowed) return allowed.failure();

    auto root = state_root();
    if (!root) return root.failure();
    auto finished = env::run_git_at(*root, dir, args, {}, largest_git_answer);
    if (!finished) return finished.failure();
    if (finished->stdout_cut) {
        finished->code = 128 + SIGKILL;  // ended by us, whether or not git had finished writing
        finished->stderr_text += cut_note;
    }
    return run_output_json(*finished);
}

// A card's worktree gets a repository of its own before its agent starts: the agent commits
// there, and nothing it writes there is read by our git as state or configuration.
Result<Json> seal_card_worktree(core::CommandCall& call) {
    auto at = dir_at_root(call);
    if (!at) return at.failure();
    if (auto sealed = env::seal_card_worktree(at->root, at->dir); !sealed) return sealed.failure();
    return Json();
}

// A Claude Code card's worktree gets the trust the person gave its repository (claude_trust.hpp).
Result<Json> share_claude_trust_command(core::CommandCall& call) {
    auto at = dir_at_root(call);
    if (!at) return at.failure();
    auto view = env::find_card_view(at->root, at->dir);
    if (!view) return view.failure();
    if (!*view) return fail(at->dir + " is not a card's worktree");
    auto home = env::user_home(platform::Environment::process());
    if (!home) return home.failure();
    if (auto shared = host::share_claude_trust(*home, (*view)->repository, at->dir); !shared) return shared.failure();
    return Json();
}

// The tree a card's worktree holds now, uncommitted work included: what its review shows.
Result<Json> worktree_tree(core::CommandCall& call) {
    auto at = dir_at_root(call);
    if (!at) return at.failure();
    auto tree = env::worktree_tree(at->root, at->dir);
    if (!tree) return tree.failure();
    return Json(*tree);
}

// The worktree's untracked, not ignored files as new files, diffed in one git run against a
// throw-away index rather than one process per file. The index never touches the worktree's own.
// Files over the review's limits are not diffed: they come back by path, size and lines as too large.
// Files behind a link the agent put on their way are not read: they come back by path as not readable.
Result<Json> git_untracked_diff(core::CommandCall& call) {
    auto at = dir_at_root(call);
    if (!at) return at.failure();
    auto paths = env::untracked_files(at->root, at->dir);
    if (!paths) return paths.failure();
    auto sized = env::split_by_limits(at->dir, *paths, env::review_file_limits);
    auto diff = env::untracked_diff(at->root, at->dir, sized.within);
    if (!diff) return diff.failure();
    Json too_large = Json::array();
    for (const auto& file : sized.too_large) {
        Json entry = {{"path", file.path}, {"size", file.size}};
        if (file.lines) entry["lines"] = *file.lines;
        too_large.push_back(std::move(entry));
    }
    return Json{
        {"diff", std::move(diff->text)}, {"tooLarge", std::move(too_large)}, {"notReadable", diff->not_readable}};
}

}  // namespace

void register_git_command(core::CommandTable& table) {
    table.add("git_run", core::Runs::async, git_run);
    table.add("git_untracked_diff", core::Runs::async, git_untracked_diff);
    table.add("seal_card_worktree", core::Runs::async, seal_card_worktree);
    table.add("share_claude_trust", core::Runs::async, share_claude_trust_command);
    table.add("worktree_tree", core::Runs::async, worktree_tree);
}

}  // namespace varnok::host
