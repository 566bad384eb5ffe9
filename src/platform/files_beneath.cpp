/*
 * Works on entries below an open folder handle without following links on the way. open_below is
 * the centre: it tries openat2(), falls back to a walk component by component, and makes both
 * report links alike. Calls that act on an entry itself get a parent handle and a last name from
 * open_entry, which refuses "." and ".." steps. Removal recurses between remove_below and
 * empty_directory.
 */
#include "platform/files_beneath.hpp"

#include "base/os_error.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace varnok::platform {
namespace {

std::string shown(std::string_view relative) { return std::string(relative); }

Result<std::vector<std::string>> components(std::string_view relative) {
    std::vector<std::string> parts;
    if (relative.empty() || relative.front() == '/') return fail("\"" + shown(relative) + "\" is not a relative path");
    size_t start = 0;
    // The bound includes the size so that a trailing slash is noticed: "a/" yields "a", then an
    // empty part at 2, which is refused. For "a/b" the last slash becomes 3, start becomes 4 and
    // the loop ends.
    while (start <= relative.size()) {
        const size_t slash = std::min(relative.find('/', start), relative.size());
        std::string part(relative.substr(start, slash - start));
        if (part.empty() || part == "." || part == "..") {
            return fail("\"" + shown(relative) + "\" is not a plain path below its folder");
        }
        parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

long call_openat2(int directory, const char* path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
    // Unlike openat(), openat2() rejects a mode when nothing is to be created.
    how.mode = (flags & O_CREAT) ? mode : 0;
    // O_NOFOLLOW covers only the last component; RESOLVE_NO_SYMLINKS extends the refusal to every
    // one before it.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return syscall(SYS_openat2, directory, path, &how, sizeof how);
}

// Kernels before 5.6 answer ENOSYS; once one has, the walk serves every call.
std::atomic<bool> kernel_lacks_openat2 = false;

// Compares whole components, so "a/../b" is caught while "a..b" passes. A "." step is let through,
// which allows opening the folder itself.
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
            kernel_lacks_openat2 = true;
            return std::nullopt;
        }
        // EAGAIN: a rename elsewhere raced the lookup; it is safe to look again.
        if (errno != EAGAIN && errno != EINTR) return fail(os_failure(shown, errno));
    }
}

// Each folder is opened from the handle of the one before: "a/b/c" opens a, then b from a, then c
// from b. Renaming a folder already passed therefore cannot redirect the walk.
Result<UniqueFd> open_by_walking(int start_directory, const std::string& relative, int flags, const std::string& shown,
                                 mode_t mode) {
    UniqueFd directory;  // empty while still at the start
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        const int from = directory ? directory.get() : start_directory;
        auto next = open_directory_below(from, relative.substr(start, slash - start), shown);
        if (!next) return next.failure();
        directory = std::move(*next);
    }
    const int from = directory ? directory.get() : start_directory;
    // Only the last component gets the caller's flags and mode. The pointer starts after the last
    // slash, or at the whole path when there is none.
    UniqueFd last(openat(from, relative.c_str() + start, flags | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!last) return fail(os_failure(shown, errno));
    return last;
}

// Whether the path's last component, below a folder reached without links, is a link.
bool last_is_link(int directory, const std::string& relative, const std::string& shown) {
    const size_t slash = relative.rfind('/');
    UniqueFd parent;
    if (slash != std::string::npos) {
        // This calls back into open_below, but with one component less each time, so the recursion
        // ends. If the parent cannot be opened, the answer is false and the caller keeps its
        // original error.
        auto opened = open_below(directory, relative.substr(0, slash), O_PATH | O_DIRECTORY, shown);
        if (!opened) return false;
        parent = std::move(*opened);
    }
    struct stat status;
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return fstatat(parent ? parent.get() : directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

// The folder that holds the entry, and the entry's name.
struct Entry {
    UniqueFd directory;
    std::string name;
};

Result<Entry> open_entry(int folder, std::string_view relative) {
    // The whole path is checked before anything is opened. A success holds at least one part, so
    // back() below has an element.
    auto parts = components(relative);
    if (!parts) return parts.failure();
    const size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) {
        // Without a slash the entry lies in the folder itself. The duplicate gives Entry a handle
        // of its own and leaves the caller's open.
        UniqueFd same(fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (!same) return fail(os_failure(relative, errno));
        return Entry{std::move(same), parts->back()};
    }
    auto directory = open_below(folder, std::string(relative.substr(0, slash)), O_PATH | O_DIRECTORY, shown(relative));
    if (!directory) return directory.failure();
    return Entry{std::move(*directory), parts->back()};
}

}  // namespace

// write() may take fewer bytes than offered, so the part taken is dropped and the rest offered
// again. Empty input succeeds without a call.
Result<void> write_all(int fd, std::string_view bytes, std::string_view shown) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return fail(os_failure(shown, errno));
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

namespace {

// Every entry of the directory `name` below `parent`, removed.
Result<void> empty_directory(int parent, const std::string& name, const std::string& shown) {
    // If the directory was swapped for a link after remove_below looked at it, O_NOFOLLOW makes
    // this fail instead of emptying the link's target.
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(os_failure(shown, errno));
    DIR* listing = fdopendir(fd);
    if (!listing) {
        // close() may overwrite errno, so it is saved first. After a failed fdopendir() the
        // descriptor still has to be closed here.
        const int error = errno;
        close(fd);
        return fail(os_failure(shown, error));
    }
    // The names are gathered before anything is removed, so that the deletions do not disturb the
    // running listing.
    std::vector<std::string> names;
    while (dirent* entry = readdir(listing)) {
        const std::string entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
    }
    Result<void> removed;
    for (const auto& entry_name : names) {
        // The descriptor belongs to the listing, so closedir() has to wait until the loop is done.
        // The first failure ends the loop and leaves the remaining entries in place.
        removed = remove_below(dirfd(listing), entry_name, shown);
        if (!removed) break;
    }
    closedir(listing);
    return removed;
}

}  // namespace

// A link is removed itself, never its target, because the status is taken without following. An
// entry that is missing, or vanishes before the final unlinkat(), counts as removed.
Result<void> remove_below(int parent, const std::string& name, const std::string& shown) {
    struct stat status;
    if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return fail(os_failure(shown, errno));
    }
    // AT_REMOVEDIR works only on an empty directory, so the content goes first.
    if (S_ISDIR(status.st_mode)) {
        if (auto emptied = empty_directory(parent, name, shown); !emptied) return emptied;
    }
    if (unlinkat(parent, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
        return fail(os_failure(shown, errno));
    }
    return {};
}

// Links in this path are followed, the last component included. The link-free rules apply only
// below the handle it returns.
Result<UniqueFd> open_folder(const std::string& path) {
    UniqueFd folder(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return fail(os_failure(path, errno));
    return folder;
}

Result<UniqueFd> open_directory_below(int directory, const std::string& name, const std::string& shown) {
    // Without O_DIRECTORY a link opens as itself, so the status below can tell a link (ELOOP) from
    // another entry that is no folder (ENOTDIR).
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
    // The walk has no counterpart to RESOLVE_BENEATH, so paths that could lead out are refused
    // before either route, with the EXDEV that openat2() gives for an escape. Even "a/../b", which
    // stays inside, is refused.
    if (relative.empty() || relative.front() == '/' || has_parent_step(relative)) return fail(os_failure(shown, EXDEV));
    std::optional<Result<UniqueFd>> opened;
    if (!kernel_lacks_openat2) opened = open_with_openat2(directory, relative, flags, shown, mode);
    // Only a missing openat2() leaves `opened` empty; its other failures are final and do not lead
    // to the walk.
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

// The entry itself is looked at, so a link whose target is gone still exists. A refused path or a
// failed lookup reads as false.
bool exists_beneath(int folder, std::string_view relative) {
    auto entry = open_entry(folder, relative);
    struct stat status;
    return entry && fstatat(entry->directory.get(), entry->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<std::string> read_beneath(int folder, std::string_view relative, std::size_t limit) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the type check below then
    // refuses it.
    auto file = open_below(folder, shown(relative), O_RDONLY | O_NONBLOCK, shown(relative));
    if (!file) return file.failure();
    struct stat status;
    if (fstat(file->get(), &status) != 0) return fail(os_failure(relative, errno));
    if (!S_ISREG(status.st_mode)) return fail(shown(relative) + " is not a regular file");
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(file->get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(os_failure(relative, errno));
        if (got == 0) return bytes;
        bytes.append(chunk, static_cast<size_t>(got));
        // Counting the bytes read, not the size in the status, also catches a file that grows
        // meanwhile. With a limit of 10000, a file of 12000 passes at 8192 and fails after the
        // second chunk, while exactly 10000 is accepted.
        if (bytes.size() > limit) return fail(shown(relative) + " is larger than " + std::to_string(limit) + " bytes");
    }
}

Result<void> replace_beneath(int folder, std::string_view relative, std::string_view bytes, mode_t mode) {
    auto entry = open_entry(folder, relative);
    if (!entry) return entry.failure();
    static std::atomic<unsigned> counter = 0;
    // The process id separates processes and the counter separates calls within one: "state" in
    // process 42 first gives ".state.new-42-0". It lies in the entry's own folder because a rename
    // cannot cross file systems.
    const std::string temporary =
        "." + entry->name + ".new-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    UniqueFd file(openat(entry->directory.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         mode));
    if (!file) return fail(os_failure(relative, errno));
    auto written = write_all(file.get(), bytes, relative);
    // The content must be on disk before the name points to it; otherwise a crash could leave the
    // name with an empty or partial file.
    if (written && fdatasync(file.get()) != 0) written = fail(os_failure(relative, errno));
    if (written && renameat(entry->directory.get(), temporary.c_str(), entry->directory.get(), entry->name.c_str()) != 0) {
        written = fail(os_failure(relative, errno));
    }
    // After a successful rename the temporary name no longer exists, so only failures need this.
    if (!written) unlinkat(entry->directory.get(), temporary.c_str(), 0);
    return written;
}

Result<void> remove_beneath(int folder, std::string_view relative) {
    auto entry = open_entry(folder, relative);
    if (!entry) return entry.failure();
    return remove_below(entry->directory.get(), entry->name, shown(relative));
}

Result<void> make_folders_beneath(int folder, std::string_view relative, mode_t mode) {
    auto parts = components(relative);
    if (!parts) return parts.failure();
    UniqueFd directory(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!directory) return fail(os_failure(relative, errno));
    for (const auto& part : *parts) {
        // EEXIST is accepted for any kind of entry; the open that follows refuses a link or a
        // file. Folders made before a failure stay.
        if (mkdirat(directory.get(), part.c_str(), mode) != 0 && errno != EEXIST) return fail(os_failure(relative, errno));
        auto next = open_directory_below(directory.get(), part, shown(relative));
        if (!next) return next.failure();
        directory = std::move(*next);
    }
    return {};
}

Result<void> exchange_beneath(int folder, std::string_view first, std::string_view second) {
    auto one = open_entry(folder, first);
    if (!one) return one.failure();
    auto other = open_entry(folder, second);
    if (!other) return other.failure();
    // RENAME_EXCHANGE swaps the two names in one atomic step, so neither is missing in between.
    // Both entries must exist.
    if (renameat2(one->directory.get(), one->name.c_str(), other->directory.get(), other->name.c_str(),
                  RENAME_EXCHANGE) != 0) {
        return fail(os_failure(first, errno));
    }
    return {};
}

}  // namespace varnok::platform
