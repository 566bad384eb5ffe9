#pragma once
// The card's commits brought from its own repository into the person's: git's
// transport, with every object it receives checked (transfer.fsckObjects), into
// refs/varnok/cards/<card>/<repo>, and the card's branch there moved to the same
// commit. The worktree's administrative index follows the branch, so that our
// git sees the worktree's uncommitted changes against the card's newest commit.

#include "base/result.hpp"
#include "host/env/card_view.hpp"

#include <string>

namespace varnok::env {

// Brings the card's branch over when its repository's tip differs from the person's. One at a
// time in this process: two would race for the branch and the index. The tip both last agreed on
// is kept, so an unchanged tip costs no git run.
Result<void> bring_card_commits(const CardView& view);

// The card's repository and the person's now agree on `tip` (we moved both).
void note_agreed_tip(const CardView& view, const std::string& tip);

// The ref in the person's repository that holds what was last brought over.
std::string card_ref(const CardView& view);

}  // namespace varnok::env
