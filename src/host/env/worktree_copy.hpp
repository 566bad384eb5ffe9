#pragma once
// Copies of a card worktree's files in a folder of our own, for git to read in their place. The
// agent may swap a folder for a link at any moment, and git follows a link on the way to a file
// it reads; each file here is read beneath the worktree instead (files_beneath.hpp), so a path
// with a link on its way is not read at all. A link that is the path's last step is copied as the
// link it is: git shows its target's name, never what it leads to.

#include "base/result.hpp"

#include <string>

namespace varnok::env {

enum class CopyOutcome {
    copied,       // a regular file (its bytes, its owner's execute bit) or a link
    gone,         // nothing there now, or nothing git shows as a file (a folder, a pipe)
    behind_link,  // a link stands on the path's way: nothing of it was read
};

// `path` of the worktree (a folder handle, platform::open_folder) made the same path below `copy`,
// with the folders on its way. Fails only for what goes wrong in the copy.
Result<CopyOutcome> copy_beneath(int worktree, int copy, const std::string& path);

}  // namespace varnok::env
