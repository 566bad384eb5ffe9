/*
 * Opens paths without following a symbolic link in any component. An absolute path is made
 * relative to a handle on "/" and goes to open_below, which prefers openat2, where the kernel
 * checks the whole path in one call. Where that call does not exist, the path is walked folder by
 * folder through open_directory_below. Both ways yield an owned descriptor or an error under the
 * `shown` name, and open_below evens out how they report links.
 */
#include "shell/link_free_open.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>

namespace varnok::shell {
namespace {

using platform::UniqueFd;

long call_openat2(int directory, const char* path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
    // openat2 answers EINVAL when a mode is given without a flag that creates a file, so the mode
    // is dropped here.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return syscall(SYS_openat2, directory, path, &how, sizeof how);
}

// Kernels before 5.6 answer ENOSYS; once one has, the walk serves every call.
std::atomic<bool> kernel_lacks_openat2 = false;

Result<UniqueFd> open_root(const std::string& shown) {
    UniqueFd root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root) return fail(os_failure(shown, errno));
    return root;
}

// "/a/b/c" -> "a/b/c"; "/" -> ".".
std::string below_root(const std::string& path) { return path.size() > 1 ? path.substr(1) : "."; }

// Compares whole components: "a/../b" has a parent step, "a/..b" has none.
bool has_parent_step(const std::string& relative) {
    size_t start = 0;
    for (;;) {
        const size_t slash = relative.find('/', start);
        if (relative.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0) return true;
        if (slash == std::string::npos) return false;
        start = slash + 1;
    }
}

// Nothing when the kernel has no openat2().
std::optional<Result<UniqueFd>> open_with_openat2(int directory, const std::string& relative, int flags,
                                                  const std::string& shown, mode_t mode) {
    for (;;) {
        const long fd = call_openat2(directory, relative.c_str(), flags, mode);
        if (fd >= 0) return UniqueFd(static_cast<int>(fd));
        if (errno == ENOSYS) {
            // Stored for the whole process, so later calls go straight to the walk. Threads that
            // find out at the same time merely store the same value.
            kernel_lacks_openat2 = true;
            return std::nullopt;
        }
        // EAGAIN: a rename elsewhere raced the lookup; it is safe to look again.
        if (errno != EAGAIN && errno != EINTR) return fail(os_failure(shown, errno));
    }
}

// For "a/b/c" this opens "a", then "b" below it, and last "c" with the caller's flags. The caller
// must have ruled out "..", which would climb out of the start folder here.
Result<UniqueFd> open_by_walking(int start_directory, const std::string& relative, int flags, const std::string& shown,
                                 mode_t mode) {
    UniqueFd directory;  // empty while still at the start
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        const int from = directory ? directory.get() : start_directory;
        auto next = open_directory_below(from, relative.substr(start, slash - start), shown);
        if (!next) return next.failure();
        // The assignment closes the previous folder; by now the next one is held by its own
        // descriptor and no longer needs it.
        directory = std::move(*next);
    }
    const int from = directory ? directory.get() : start_directory;
    UniqueFd last(openat(from, relative.c_str() + start, flags | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!last) return fail(os_failure(shown, errno));
    return last;
}

// Whether the path's last component, below a folder reached without links, is a link.
bool last_is_link(int directory, const std::string& relative, const std::string& shown) {
    const size_t slash = relative.rfind('/');
    UniqueFd parent;
    if (slash != std::string::npos) {
        // This calls back into open_below, which may call this function again, but with one
        // component fewer each time, so the recursion ends.
        auto opened = open_below(directory, relative.substr(0, slash), O_PATH | O_DIRECTORY, shown);
        if (!opened) return false;
        parent = std::move(*opened);
    }
    struct stat status;
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return fstatat(parent ? parent.get() : directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

}  // namespace

Result<UniqueFd> open_directory_below(int directory, const std::string& name, const std::string& shown) {
    // O_NOFOLLOW guards only the last component, so `name` must be a single one. O_DIRECTORY is
    // left out on purpose: with it a link would fail as ENOTDIR, while a bare handle lets the
    // checks below tell a link (ELOOP) from a file (ENOTDIR).
    UniqueFd next(openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return fail(os_failure(shown, errno));
    struct stat status;
    if (fstat(next.get(), &status) != 0) return fail(os_failure(shown, errno));
    if (S_ISLNK(status.st_mode)) return fail(os_failure(shown, ELOOP));
    if (!S_ISDIR(status.st_mode)) return fail(os_failure(shown, ENOTDIR));
    return next;
}

Result<UniqueFd> open_below(int directory, const std::string& relative, int flags, const std::string& shown,
                            mode_t mode) {
    // openat2 would allow a ".." that stays below the start, while the walk cannot judge it.
    // Refusing it up front makes both ways agree, with EXDEV, the error openat2 itself gives for
    // leaving the start folder.
    if (relative.empty() || relative.front() == '/' || has_parent_step(relative)) return fail(os_failure(shown, EXDEV));
    std::optional<Result<UniqueFd>> opened;
    if (!kernel_lacks_openat2) opened = open_with_openat2(directory, relative, flags, shown, mode);
    // `opened` is still empty only if openat2 is known to be lacking or has just proved so; an
    // ordinary failure is a result and does not lead to a second try.
    if (!opened) opened = open_by_walking(directory, relative, flags, shown, mode);
    // O_DIRECTORY meeting a link as the last component answers ENOTDIR: said as the link it is.
    if (!*opened && (flags & O_DIRECTORY) && opened->error() == os_failure(shown, ENOTDIR) &&
        last_is_link(directory, relative, shown)) {
        return fail(os_failure(shown, ELOOP));
    }
    if (!*opened || (flags & O_PATH) == 0) return std::move(*opened);
    // O_PATH with O_NOFOLLOW opens a link itself rather than failing: it is refused here.
    struct stat status;
    if (fstat((*opened)->get(), &status) != 0) return fail(os_failure(shown, errno));
    if (S_ISLNK(status.st_mode)) return fail(os_failure(shown, ELOOP));
    return std::move(*opened);
}

Result<UniqueFd> open_link_free(const std::string& path, int flags, const std::string& shown, mode_t mode) {
    auto root = open_root(shown);
    if (!root) return root.failure();
    return open_below(root->get(), below_root(path), flags, shown, mode);
}

// Splits off the last name so that the caller can act on the entry itself relative to its folder.
// "/a/b" gives a handle on "/a" and "b", "/a/" gives "/a" and ".", and "/" gives "/" and ".". The
// path must be absolute.
Result<ParentHandle> open_parent_link_free(const std::string& path, const std::string& shown) {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    auto directory = open_link_free(parent, O_PATH | O_DIRECTORY, shown);
    if (!directory) return directory.failure();
    return ParentHandle{std::move(*directory), slash + 1 < path.size() ? path.substr(slash + 1) : "."};
}

}  // namespace varnok::shell
