#pragma once
// A card's own repository: the `.git` folder of its worktree, the agent's to
// write (objects, refs, index, configuration, hooks). It borrows the person's
// objects read-only (objects/info/alternates) and holds the card's branch.
// We read it only as data, never through git: its branch tip and what it
// claims (HEAD, an operation in progress). Its commits reach the person's
// repository only through card_sync.hpp, which checks every object.

#include "base/result.hpp"
#include "host/env/card_view.hpp"

#include <optional>
#include <string>

namespace varnok::env {

// Whether the worktree's .git is a repository of the card's own (else git's pointer file).
bool is_sealed(const CardView& view);

// Gives the worktree a repository of its own, on the card's branch at the tip the
// person's repository has, with the index the worktree has now. Refused when the
// worktree's administrative HEAD is not the card's branch. Nothing when already sealed.
Result<void> seal_worktree(const CardView& view);

// Puts git's pointer file back in place of the card's repository (for git's own
// worktree commands: remove, move), and removes that repository.
Result<void> unseal_worktree(const CardView& view);

// The commit id the card's repository holds for the card's branch; nothing when it has none.
Result<std::optional<std::string>> store_tip(const CardView& view);

// What the card's repository claims that stops an action of ours: HEAD on another
// branch, or a rebase, merge, cherry-pick or revert in progress. Nothing when it claims none.
std::optional<std::string> store_claim(const CardView& view);

// The card's branch in its repository moved to `commit`, and its index replaced by `index_bytes`.
Result<void> write_store_tip(const CardView& view, const std::string& commit, const std::string& index_bytes);

}  // namespace varnok::env
