#include "host/env/view_git.hpp"

#include "host/env/git_words.hpp"
#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"

#include <algorithm>
#include <array>

namespace varnok::env {
namespace {

// Set on the command line, so they also reach any git that git itself starts.
constexpr std::array<std::string_view, 5> view_settings = {
    "core.fsmonitor=false",
    "submodule.recurse=false",
    "diff.ignoreSubmodules=all",
    "status.submoduleSummary=false",
    "fetch.recurseSubmodules=false",
};

// Subcommands that would look into a nested repository unless told not to, whatever .gitmodules says.
constexpr std::array<std::string_view, 2> submodule_aware = {"diff", "status"};

}  // namespace

platform::SpawnOptions view_git(const CardView& view, const std::vector<std::string>& args,
                                const platform::EnvChanges& changes) {
    std::vector<std::string> full = {"--git-dir=" + view.admin_dir, "--work-tree=" + view.worktree};
    for (auto setting : view_settings) {
        full.emplace_back("-c");
        full.emplace_back(setting);
    }
    auto subcommand = subcommand_at(args);
    full.insert(full.end(), args.begin(), subcommand);
    if (subcommand != args.end()) {
        full.push_back(*subcommand);
        if (std::find(submodule_aware.begin(), submodule_aware.end(), *subcommand) != submodule_aware.end()) {
            full.emplace_back("--ignore-submodules=all");
        }
        full.insert(full.end(), subcommand + 1, args.end());
    }
    platform::EnvChanges settings = changes;
    // No transport at all, for git and every git it starts: a replay that meets a submodule entry
    // both sides moved opens the nested repository there, and one that says it was cloned
    // partially would fetch the missing commits with a program its own configuration names.
    // Our git in a card's view never fetches or pushes.
    settings.emplace_back("GIT_ALLOW_PROTOCOL", "");
    return unattended_git(platform::Environment::process(), view.worktree, full, settings);
}

Result<void> reset_view_index(const CardView& view) {
    auto reset = platform::run_to_end(view_git(view, {"reset", "--quiet"}));
    if (!reset) return fail("git: " + reset.error());
    if (reset->code != 0) return fail("git reset in " + view.worktree + ": " + reset->stderr_text);
    return {};
}

}  // namespace varnok::env
