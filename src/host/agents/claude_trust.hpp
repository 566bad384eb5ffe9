#pragma once
// Claude Code asks the person, in the agent's terminal, whether to trust a
// folder it has not seen. A card's worktree used to share the person's
// repository's answer, as git's linked worktrees do; now that it holds a
// repository of its own, Claude Code takes it for a new folder. So the answer
// the person gave the repository is given to the card's worktree too, and
// nothing more: an untrusted repository leaves its worktrees untrusted.

#include "base/result.hpp"

#include <string>

namespace varnok::host {

// In <home>/.claude.json: when `repository` is a trusted project and `worktree` is not yet,
// the worktree becomes one. A missing file or a repository without trust changes nothing.
Result<void> share_claude_trust(const std::string& home, const std::string& repository, const std::string& worktree);

}  // namespace varnok::host
