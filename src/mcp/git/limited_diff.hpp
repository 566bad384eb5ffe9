#pragma once
// A card's diff kept to what the review pane shows: git is asked first which files
// changed, their sizes and how many lines changed, and a file over the pane's limits
// is listed as too large instead of diffed, so its text is never read. The text
// itself stops at the room it is given.

#include "base/result.hpp"
#include "host/env/untracked_diff.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok::mcp {

struct LimitedDiff {
    std::string text;
    std::vector<env::LargeFile> too_large;  // `lines`: its changed lines, when they were counted
    std::vector<std::string> not_readable;  // untracked files behind a link: env::UntrackedDiff
    bool cut = false;                       // the text filled its room and stops there
};

// Where the sizes of the changed files are read: the worktree's files as they stand, or the
// tree of a commit.
struct SizesFrom {
    std::optional<std::string> commit;  // none: the worktree
};

// `git diff <revisions>` in the worktree, within the pane's limits (env::review_file_limits) and
// `room` bytes of text. `state_root` as env::run_git_at() takes it.
Result<LimitedDiff> limited_diff(const std::string& state_root, const std::string& worktree,
                                 const std::vector<std::string>& revisions, const SizesFrom& sizes, size_t room);

// The worktree's untracked files that git does not ignore as new files, within the same limits.
Result<LimitedDiff> limited_untracked_diff(const std::string& state_root, const std::string& worktree, size_t room);

}  // namespace varnok::mcp
