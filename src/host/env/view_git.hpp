#pragma once
// git run in a card's worktree through its view: the administrative folder in
// the person's repository as the git folder and the worktree as plain files, so
// that nothing the agent wrote is read as git's state or configuration (not its
// .git, not a nested repository's). Submodules are never entered: git would run
// git in them with their own configuration. status and diff are told so here; an
// add leaves them out and a commit of nothing is not run (card_git.cpp).

#include "base/result.hpp"
#include "host/env/card_view.hpp"
#include "host/env/unattended_git.hpp"

#include <string>
#include <vector>

namespace varnok::env {

// `args` as given (leading git options, the subcommand, its arguments), run through the view.
platform::SpawnOptions view_git(const CardView& view, const std::vector<std::string>& args,
                                const platform::EnvChanges& changes = {});

// The view's index made the card branch's tree again, keeping what it knows of unchanged files.
Result<void> reset_view_index(const CardView& view);

}  // namespace varnok::env
