#pragma once
// Untracked files shown the way the review pane shows them: each as a new file,
// in git's order, the text `git diff --no-index -- /dev/null <path>` gives for
// it, one after another. The MCP server's get_diff and the pages' git_untracked_diff
// both read them here.

#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::env {

// The worktree's untracked files that git does not ignore, as git names them
// (no quoting; a carriage return stays part of the name). Nested repositories,
// which git lists as directories, are left out: no diff shows them.
// `state_root` as run_git_at() takes it.
Result<std::vector<std::string>> untracked_files(const std::string& state_root, const std::string& worktree);

// The files of `git ls-files -z` output: every NUL-separated path but the directories (ending in
// "/"), which is how git lists a nested repository.
std::vector<std::string> listed_files(std::string_view nul_separated);

struct UntrackedDiff {
    std::string text;
    bool cut = false;  // the text reached the limit and stops there
    // Files a link on their way kept from being read (the agent put it there after git listed
    // them): where it leads is not the worktree's, so nothing of them is shown.
    std::vector<std::string> not_readable;
};

// The files as new files. Each is first copied, read beneath the worktree, into a throw-away
// folder of ours below the state root (worktree_copy.hpp), and git reads the copies: no link
// the agent puts on a file's way afterwards is followed. All of them are diffed by one git run
// against a throw-away index that holds them as intended additions, which prints what one
// --no-index run per file in the worktree would; should that run fail, the files are diffed one
// by one after all. With a `limit`, no more than that many bytes are read: a longer diff is
// answered cut there.
Result<UntrackedDiff> untracked_diff(const std::string& state_root, const std::string& worktree,
                                     const std::vector<std::string>& paths, size_t limit = 0);

// An untracked file left out of a diff: its size in bytes, and its lines when it is
// left out for them (a file over the byte limit is not read to count them).
struct LargeFile {
    std::string path;
    std::uintmax_t size = 0;
    std::optional<std::uintmax_t> lines;
};

struct SizedFiles {
    std::vector<std::string> within;
    std::vector<LargeFile> too_large;
};

struct FileLimits {
    std::uintmax_t bytes = 0;
    std::uintmax_t lines = 0;
};

// The files whose text a review diffs: the review draws no file larger, nor one of more lines
// (its file view stops there too), and a log of hundreds of megabytes read whole held the app
// for half a minute and its memory at gigabytes. The MCP server's diff keeps to them too.
constexpr FileLimits review_file_limits = {.bytes = 1 << 20, .lines = 5'000};

// The size of a regular file below the worktree, read beneath it; nothing for anything else: a
// link, a path with a link on its way, a file gone meanwhile.
std::optional<std::uintmax_t> regular_file_size(const std::string& worktree, const std::string& path);

// The files, in order, split at the limits: a regular file larger than `limits.bytes`,
// or with more lines than `limits.lines`, is too large; anything else is within (a link is its
// target's name, a path with a link on its way is untracked_diff()'s to say so, a file gone
// meanwhile is left out there). Each is read beneath the worktree, as regular_file_size() does.
SizedFiles split_by_limits(const std::string& worktree, const std::vector<std::string>& paths, FileLimits limits);

}  // namespace varnok::env
