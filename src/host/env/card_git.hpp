#pragma once
// Every git of ours that may be pointed at a card's worktree runs here. In a
// card's worktree it runs through the view (view_git.hpp), after the card's
// commits were brought over (card_sync.hpp); a command that acts refuses to
// when the card's repository claims another branch or an operation we did not
// begin, and what it changed goes back to the card's repository. Elsewhere (the
// person's repositories, our own worktrees) git runs as it is.

#include "base/result.hpp"
#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"

#include <string>
#include <vector>

namespace varnok::env {

// git -C <directory> <args...> to its end, as unattended_git() starts it. `state_root` is the
// root whose projects' card worktrees the directory is checked against. With a `stdout_limit`,
// git is ended once it prints more, and what it printed is cut there (Finished::stdout_cut).
Result<platform::Finished> run_git_at(const std::string& state_root, const std::string& directory,
                                      const std::vector<std::string>& args, const platform::EnvChanges& changes = {},
                                      size_t stdout_limit = 0);

// run_git_at() with the worktree's files read from `copy`, a folder of our own that holds copies of
// some of them (worktree_copy.hpp) at the same paths: git sees the worktree's repository and its
// settings, and reads no file of the worktree itself.
Result<platform::Finished> run_git_on_copy(const std::string& state_root, const std::string& directory,
                                           const std::string& copy, const std::vector<std::string>& args,
                                           const platform::EnvChanges& changes = {}, size_t stdout_limit = 0);

// Brings what the card committed in that worktree into the person's repository, when it
// has a repository of its own; nothing to do for any other directory.
Result<void> bring_worktree_commits(const std::string& state_root, const std::string& directory);

// The tree of a card's worktree as it stands, committed or not (untracked files that git does not
// ignore included): what a review of it shows, as git names it. Read with an index of our own.
Result<std::string> worktree_tree(const std::string& state_root, const std::string& directory);

// Gives a card's worktree a repository of its own before its agent starts (card_store.hpp).
// Fails for a directory that is no card's worktree.
Result<void> seal_card_worktree(const std::string& state_root, const std::string& directory);

}  // namespace varnok::env
