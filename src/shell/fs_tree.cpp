/*
 * Creates a chain of folders and removes whole trees, going down one name at a time relative to an
 * open folder descriptor, so links are not followed on the way. Removal is a mutual recursion:
 * remove_below deletes one entry and calls empty_directory first when it is a folder. The `shown`
 * text only labels errors.
 */
#include "shell/fs_tree.hpp"

#include "base/os_error.hpp"
#include "platform/files_beneath.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace varnok::shell {
namespace {

using platform::UniqueFd;

Result<void> remove_below(int parent, const std::string& name, const std::string& shown);

// Every entry of the directory `name` below `parent`, removed.
Result<void> empty_directory(int parent, const std::string& name, const std::string& shown) {
    // O_NOFOLLOW matters although the caller has just seen a folder: if a link has taken its place
    // since, the open fails instead of emptying the link's target.
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(os_failure(shown, errno));
    DIR* listing = fdopendir(fd);
    if (!listing) {
        const int error = errno;
        // fdopendir takes over the descriptor only on success; after that closedir closes it.
        close(fd);
        return fail(os_failure(shown, error));
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(listing)) {
        const std::string entry_name = entry->d_name;
        // Names are gathered before anything is removed, because what readdir returns while
        // entries vanish is not specified.
        if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
    }
    Result<void> removed;
    for (const auto& entry_name : names) {
        removed = remove_below(dirfd(listing), entry_name, shown);
        if (!removed) break;
    }
    closedir(listing);
    return removed;
}

Result<void> remove_below(int parent, const std::string& name, const std::string& shown) {
    struct stat status;
    if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that is already gone counts as removed, here and after unlinkat.
        if (errno == ENOENT) return {};
        return fail(os_failure(shown, errno));
    }
    if (S_ISDIR(status.st_mode)) {
        if (auto emptied = empty_directory(parent, name, shown); !emptied) return emptied;
    }
    if (unlinkat(parent, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
        return fail(os_failure(shown, errno));
    }
    return {};
}

}  // namespace

Result<void> make_directories(const std::string& path, const std::string& shown) {
    UniqueFd directory(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return fail(os_failure(shown, errno));
    // The path must be absolute: its first character is skipped as the root. "/a/b" makes "a"
    // below "/", then "b" below "a".
    size_t start = 1;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        // EEXIST may also mean a file or a link; the open that follows refuses both.
        if (mkdirat(directory.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
            return fail(os_failure(shown, errno));
        }
        auto next = platform::open_directory_below(directory.get(), name, shown);
        if (!next) return next.failure();
        directory = std::move(*next);
        start = end + 1;
    }
    return {};
}

Result<void> remove_tree(const ParentHandle& entry, const std::string& shown) {
    return remove_below(entry.directory.get(), entry.name, shown);
}

}  // namespace varnok::shell
