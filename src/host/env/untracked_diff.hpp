#pragma once
// Untracked files shown the way the review pane shows them: each as a new file,
// in git's order, the text `git diff --no-index -- /dev/null <path>` gives for
// it, one after another. The MCP server's get_diff and the pages' git_untracked_diff
// both read them here.

#include "base/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace varnok::env {

// The worktree's untracked files that git does not ignore, as git names them
// (no quoting; a carriage return stays part of the name). Nested repositories,
// which git lists as directories, are left out: no diff shows them.
Result<std::vector<std::string>> untracked_files(const std::string& worktree);

// The files of `git ls-files -z` output: every NUL-separated path but the directories (ending in
// "/"), which is how git lists a nested repository.
std::vector<std::string> listed_files(std::string_view nul_separated);

// The files as new files. All of them are diffed by one git run against a
// throw-away index that holds them as intended additions, which prints what
// one --no-index run per file would; should that run fail, the files are
// diffed one by one after all.
Result<std::string> untracked_diff(const std::string& worktree, const std::vector<std::string>& paths);

}  // namespace varnok::env
