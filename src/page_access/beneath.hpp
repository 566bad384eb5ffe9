#pragma once
// The files of a folder an untrusted writer fills: a card's worktree, whose
// agent may write links anywhere in it and swap a file for a link at any
// moment. A file is named by its path relative to the folder and reached from
// the folder's handle only, never through a link (open_below: openat2() with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, else the O_NOFOLLOW walk), so the
// check and the use are one step: a link anywhere below the folder, the file
// itself or a folder on the way, fails the call, and nothing is read or
// written through it.

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace varnok::page_access {

// "a/./b//c" -> "a/b/c"; "" and "." -> "." (the folder itself). An absolute
// path, a ".." component or a NUL: "<path> is not a path inside the worktree".
Result<std::string> path_below(std::string_view path);

// The entry at `path` below the open folder, opened with `flags`. A link on
// the way: "<the link's path> is a link; only files of the worktree itself are
// opened"; other failures "<path>: <system error>".
Result<platform::UniqueFd> open_beneath(int folder, std::string_view path, int flags);

// What is at the path (a link there fails, as above).
Result<struct stat> stat_beneath(int folder, std::string_view path);

// A regular file's bytes; anything else fails ("<path> is not a file"), and a
// FIFO put there does not hold the call.
Result<std::string> read_beneath(int folder, std::string_view path);

// A folder's entries, each described as it is, links not followed.
struct BeneathEntry {
    std::string name;
    bool is_directory = false;
    bool is_file = false;
    bool is_link = false;
};
Result<std::vector<BeneathEntry>> list_beneath(int folder, std::string_view path);

// Replaces the file whole, or creates it: a temporary file beside it, renamed
// over it, both through its folder's handle (write_and_rename); its permission
// bits are kept. A link at the path fails and nothing is written; a link put
// there meanwhile is replaced by the file, never followed. Should another
// file stand at the path just after the rename, the call says "<path> changed
// while it was saved".
Result<void> replace_beneath(int folder, std::string_view path, std::string_view content);

}  // namespace varnok::page_access
