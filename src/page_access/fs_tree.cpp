/*
 * Creates and removes directory trees relative to open directory handles. Creation walks down from
 * the root one component at a time, each step starting from the handle the previous one opened;
 * removal is handed to the platform layer.
 */
#include "page_access/fs_tree.hpp"

#include "base/os_error.hpp"
#include "platform/files_beneath.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace varnok::page_access {
namespace {

using platform::UniqueFd;

}  // namespace

Result<void> make_directories(const std::string& path, const std::string& shown) {
    UniqueFd directory(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return fail(os_failure(shown, errno));
    size_t start = 1;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        // An existing name is accepted here whatever it is; opening it as a directory next settles
        // whether the walk can go on.
        if (mkdirat(directory.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
            return fail(os_failure(shown, errno));
        }
        auto next = platform::open_directory_below(directory.get(), name, shown);
        if (!next) return next.failure();
        // For "/a/b" the handle moves from "/" to "a" and then "b". A later failure leaves the
        // directories already made in place.
        directory = std::move(*next);
        start = end + 1;
    }
    return {};
}

Result<void> remove_tree(const ParentHandle& entry, const std::string& shown) {
    return platform::remove_below(entry.directory.get(), entry.name, shown);
}

}  // namespace varnok::page_access
