#pragma once
// The server's own way of running git: one read-only command in a directory,
// both outputs captured whole. The exit code is reported, never judged.

#include "base/result.hpp"
#include "platform/environment.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace varnok::mcp {

struct GitOutput {
    std::string stdout_text;  // decoded as UTF-8, invalid sequences replaced
    std::string stderr_text;
    uint32_t status = 0;
};

// git -C <directory> <args...>, with the server's own environment (and the
// changes given) and an empty standard input; in a card's worktree, as our git
// sees one (host/env/card_git.hpp), the worktrees being those of `state_root`.
// Fails with "git: <system error>" when git cannot be started or waited for.
Result<GitOutput> run_git(const std::string& state_root, const std::string& directory,
                          const std::vector<std::string>& args, const platform::EnvChanges& changes = {});

}  // namespace varnok::mcp
