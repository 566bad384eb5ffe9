#pragma once
// Opening a path whose links the scope check has already followed. Each
// component is opened from its directory's handle and no symbolic link is
// followed on the way, so a directory swapped for a link after the check
// fails the call (ELOOP) instead of leading outside the scope. Uses openat2()
// where the kernel has it (its first ENOSYS is remembered), an O_NOFOLLOW
// walk otherwise.

#include "base/result.hpp"
#include "platform/files_beneath.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <sys/types.h>

#include <string>

namespace varnok::page_access {

// The path (absolute, normalised, without links) opened with `flags`;
// `mode` when it creates. Failures read "<shown>: <system error>".
// A link as the last component fails (ELOOP), also with O_PATH.
Result<platform::UniqueFd> open_link_free(const std::string& path, int flags, const std::string& shown,
                                          mode_t mode = 0);

// The directory that holds the path's last component, and that name: for
// calls that act on the entry itself (stat without following, remove, rename).
struct ParentHandle {
    platform::UniqueFd directory;
    std::string name;
};
Result<ParentHandle> open_parent_link_free(const std::string& path, const std::string& shown);

}  // namespace varnok::page_access
