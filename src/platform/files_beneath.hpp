#pragma once
// Files below a folder whose contents someone else writes (a card's worktree):
// every lookup starts at the folder's handle, stays beneath it and follows no
// symbolic link, so a name swapped for a link fails the call (ELOOP) instead
// of leading elsewhere. The check and the use are one system call: openat2()
// with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, an O_NOFOLLOW walk on kernels
// without it.

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace varnok::platform {

// The folder itself, as a handle to start from (the path up to it is trusted).
Result<UniqueFd> open_folder(const std::string& path);

// A relative path opened below an open directory (a handle, O_PATH will do),
// neither leaving it nor following any link on the way, the last component
// included: openat2() with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, else the
// O_NOFOLLOW walk. A link fails with ELOOP; "..", an absolute or an empty
// path with EXDEV before anything is opened. Failures read "<shown>: <system error>".
Result<UniqueFd> open_below(int directory, const std::string& relative, int flags, const std::string& shown,
                            mode_t mode = 0);

// One component below an open directory, as a handle to go on from; a link
// there fails with ELOOP, anything but a directory with ENOTDIR.
Result<UniqueFd> open_directory_below(int directory, const std::string& name, const std::string& shown);

// Whether the entry is there, of any kind (a link too: it is not followed).
bool exists_beneath(int folder, std::string_view relative);

// A regular file's bytes, at most `limit` of them: more fails ("... is larger than N bytes").
Result<std::string> read_beneath(int folder, std::string_view relative, std::size_t limit);

// The file replaced whole by `bytes`: written beside it under a temporary name, then renamed over it.
Result<void> replace_beneath(int folder, std::string_view relative, std::string_view bytes, mode_t mode = 0644);

// Writes all the bytes to the descriptor; failures read "<shown>: <system error>".
Result<void> write_all(int fd, std::string_view bytes, std::string_view shown);

// Removes `name` of the directory and, for a directory, all it holds, by handles only: a link is
// removed itself. A missing entry is no error. Failures read "<shown>: <system error>".
Result<void> remove_below(int parent, const std::string& name, const std::string& shown);

// The entry and everything below it removed; links are removed, never followed. An absent entry
// (in a folder that is there) is done.
Result<void> remove_beneath(int folder, std::string_view relative);

// The folder `relative` and those on the way to it, made where missing (an existing one must be a folder).
Result<void> make_folders_beneath(int folder, std::string_view relative, mode_t mode = 0755);

// Two entries of the same folder swap names in one step (both must exist).
Result<void> exchange_beneath(int folder, std::string_view first, std::string_view second);

}  // namespace varnok::platform
