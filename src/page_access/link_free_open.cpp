/*
 * Splits an absolute path into a handle on the root and a relative rest, and leaves the link-free
 * lookup to platform::open_below. The parent variant opens everything but the last name through
 * the same route.
 */
#include "page_access/link_free_open.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>

#include <cerrno>

namespace varnok::page_access {
namespace {

using platform::UniqueFd;

Result<UniqueFd> open_root(const std::string& shown) {
    UniqueFd root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root) return fail(os_failure(shown, errno));
    return root;
}

// "/a/b/c" -> "a/b/c"; "/" -> ".".
std::string below_root(const std::string& path) { return path.size() > 1 ? path.substr(1) : "."; }

}  // namespace

Result<UniqueFd> open_link_free(const std::string& path, int flags, const std::string& shown, mode_t mode) {
    auto root = open_root(shown);
    if (!root) return root.failure();
    return platform::open_below(root->get(), below_root(path), flags, shown, mode);
}

Result<ParentHandle> open_parent_link_free(const std::string& path, const std::string& shown) {
    // For "/a/b" the parent is "/a" and the name "b". For "/a" the slash is at 0, so the parent is
    // "/"; for "/" itself the name becomes ".".
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    auto directory = open_link_free(parent, O_PATH | O_DIRECTORY, shown);
    if (!directory) return directory.failure();
    return ParentHandle{std::move(*directory), slash + 1 < path.size() ? path.substr(slash + 1) : "."};
}

}  // namespace varnok::page_access
