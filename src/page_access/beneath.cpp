/*
 * Opens, inspects, reads, lists and replaces files under a folder given as an open descriptor.
 * Each public operation first passes its path through path_below, which refuses absolute paths and
 * "..", and then opens through open_checked, which words the refusal of a link. What follows works
 * on the descriptor obtained or on a single name inside it, not on the full path again. Failures
 * name the path relative to the folder.
 */
#include "page_access/beneath.hpp"

#include "base/os_error.hpp"
#include "page_access/link_free_open.hpp"
#include "page_access/shared_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace varnok::page_access {
namespace {

using platform::UniqueFd;

std::string link_refusal(const std::string& link) {
    return link + " is a link; only files of the worktree itself are opened";
}

// The first link on the way to `path` as it stands now, for the refusal's
// text only: the open that failed has already refused it. The whole path when
// the link has gone again.
std::string first_link(int folder, const std::string& path) {
    // Empty during the first round, when names are looked up in the caller's folder; afterwards it
    // holds the directory reached so far.
    UniqueFd directory;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const int from = directory ? directory.get() : folder;
        struct stat status;
        if (fstatat(from, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return path;
        // With "a/b/c" where "b" is a link this gives "a/b"; for a link in last place slash is
        // npos and the whole path is returned.
        if (S_ISLNK(status.st_mode)) return path.substr(0, slash);
        if (slash == std::string::npos || !S_ISDIR(status.st_mode)) return path;
        // O_NOFOLLOW matters because the entry may have become a link since the check above.
        UniqueFd next(openat(from, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return path;
        directory = std::move(next);
        start = slash + 1;
    }
}

Result<UniqueFd> open_checked(int folder, const std::string& path, int flags, mode_t mode = 0) {
    auto opened = platform::open_below(folder, path, flags, path, mode);
    // The link case is recognised by comparing error texts, so open_below must be given the same
    // path to show as os_failure is here.
    if (!opened && opened.error() == os_failure(path, ELOOP)) return fail(link_refusal(first_link(folder, path)));
    return opened;
}

Result<std::string> read_all(int fd, const std::string& shown) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        // A signal arrived before any data was read, so the read is repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail(os_failure(shown, errno));
        if (count == 0) return content;
        content.append(buffer, static_cast<size_t>(count));
    }
}

}  // namespace

// Gives the form the other functions expect: "a//b/./c/" becomes "a/b/c", and empty text becomes
// ".", the folder itself. "a/../b" is refused although it would stay inside.
Result<std::string> path_below(std::string_view path) {
    const auto refused = [&] { return fail(std::string(path) + " is not a path inside the worktree"); };
    // A system call would stop at a NUL byte and act on a shorter name than the one checked.
    if (path.starts_with('/') || path.find('\0') != std::string_view::npos) return refused();
    std::string normal;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") return refused();
        if (!component.empty() && component != ".") {
            if (!normal.empty()) normal += '/';
            normal += component;
        }
        start = end + 1;
    }
    return normal.empty() ? "." : normal;
}

Result<UniqueFd> open_beneath(int folder, std::string_view path, int flags) {
    auto below = path_below(path);
    if (!below) return below.failure();
    return open_checked(folder, *below, flags);
}

Result<struct stat> stat_beneath(int folder, std::string_view path) {
    auto below = path_below(path);
    if (!below) return below.failure();
    // O_PATH needs no read permission on the entry and does not wait on a pipe.
    auto entry = open_checked(folder, *below, O_PATH);
    if (!entry) return entry.failure();
    struct stat status;
    if (fstat(entry->get(), &status) != 0) return fail(os_failure(*below, errno));
    return status;
}

Result<std::string> read_beneath(int folder, std::string_view path) {
    auto below = path_below(path);
    if (!below) return below.failure();
    // O_NONBLOCK keeps the open of a pipe without a writer from hanging before the type check
    // below can refuse it.
    auto file = open_checked(folder, *below, O_RDONLY | O_NONBLOCK);
    if (!file) return file.failure();
    struct stat status;
    // The type is taken from the open descriptor, so it describes the very file that is read, even
    // if the name has moved on.
    if (fstat(file->get(), &status) != 0) return fail(os_failure(*below, errno));
    if (S_ISDIR(status.st_mode)) return fail(os_failure(*below, EISDIR));
    if (!S_ISREG(status.st_mode)) return fail(*below + " is not a file");
    return read_all(file->get(), *below);
}

Result<std::vector<BeneathEntry>> list_beneath(int folder, std::string_view path) {
    auto below = path_below(path);
    if (!below) return below.failure();
    auto directory = open_checked(folder, *below, O_RDONLY | O_DIRECTORY);
    if (!directory) return directory.failure();
    DIR* listing = fdopendir(directory->get());
    if (!listing) return fail(os_failure(*below, errno));
    // Released only after fdopendir succeeded; on failure the descriptor is still closed by its
    // owner. From here closedir closes it.
    directory->release();  // the listing owns it now
    std::vector<BeneathEntry> entries;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        // An entry that vanished since it was read stays in the list with all three flags false,
        // as do pipes, sockets and devices.
        const bool known = fstatat(dirfd(listing), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        entries.push_back({name, known && S_ISDIR(status.st_mode), known && S_ISREG(status.st_mode),
                           known && S_ISLNK(status.st_mode)});
    }
    closedir(listing);
    return entries;
}

// Only a regular file or a free name can be replaced. The parent folder must already exist, as it
// is opened and not created.
Result<void> replace_beneath(int folder, std::string_view path, std::string_view content) {
    auto below = path_below(path);
    if (!below) return below.failure();
    if (*below == ".") return fail(os_failure(std::string(path), EISDIR));
    const size_t slash = below->rfind('/');
    const std::string name = slash == std::string::npos ? *below : below->substr(slash + 1);
    // Stays empty for a name directly in the folder, and the caller's descriptor is used instead.
    // Otherwise it keeps the parent open, so the check, the write and the last comparison all work
    // in the same directory.
    UniqueFd parent;
    if (slash != std::string::npos) {
        auto opened = open_checked(folder, below->substr(0, slash), O_PATH | O_DIRECTORY);
        if (!opened) return opened.failure();
        parent = std::move(*opened);
    }
    const int directory = parent ? parent.get() : folder;
    // Keeps the permission bits of the file being replaced, such as 0755 for a script; without a
    // value the file is new.
    std::optional<mode_t> mode;
    struct stat status;
    if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode)) return fail(link_refusal(*below));
        if (S_ISDIR(status.st_mode)) return fail(os_failure(*below, EISDIR));
        if (!S_ISREG(status.st_mode)) return fail(*below + " is not a file");
        mode = status.st_mode & 0777;
    } else if (errno != ENOENT) {
        return fail(os_failure(*below, errno));
    }
    auto written = write_and_rename(directory, name, content, *below, mode);
    if (!written) return written.failure();
    // Looks the name up once more and compares device and inode with those of the written file. A
    // missing name or another file there is reported as a failure, even though the write itself
    // succeeded.
    if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        FileIdentity{status.st_dev, status.st_ino} != *written) {
        return fail(*below + " changed while it was saved");
    }
    return {};
}

}  // namespace varnok::page_access
