/*
 * Walks an unpacked release depth first, judging each member by its kind and setting its mode on
 * the way. Members are reached by name relative to an open descriptor of their folder, while the
 * text path that grows from "./" serves only the messages. settle_member and settle_folder call
 * each other, and the first failure ends the whole walk, so members visited before it keep the
 * modes already set.
 */
#include "desktop/updater/release_members.hpp"

#include "base/os_error.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace varnok::shell::desktop {
namespace {

using platform::UniqueFd;

constexpr mode_t folder_mode = 0755;
constexpr mode_t program_mode = 0755;
constexpr mode_t file_mode = 0644;

Result<void> refused(const std::string& member, const std::string& what) {
    return fail("the update holds " + member + ", " + what + ", which an update never installs");
}

// Whether a link's target stays inside the release: relative and with no ".." in it, so that
// it leads down from the link's folder, and so does any link on its way.
bool stays_inside(const std::string& target) {
    if (target.empty() || target.front() == '/') return false;
    // Each part between slashes is compared as a whole: "lib/../x" is refused, "lib/..x" passes.
    // The bound is inclusive because a trailing slash leaves start equal to the size, with an
    // empty last part.
    for (size_t start = 0; start <= target.size();) {
        size_t end = target.find('/', start);
        if (end == std::string::npos) end = target.size();
        if (target.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

Result<std::vector<std::string>> names_in(int folder, const std::string& shown) {
    // closedir closes the descriptor that fdopendir was given, so a duplicate is listed and the
    // caller's own stays open for work on the members.
    const int listed = dup(folder);
    DIR* directory = listed < 0 ? nullptr : fdopendir(listed);
    if (!directory) {
        if (listed >= 0) close(listed);
        return fail(os_failure(shown, errno));
    }
    // The names are gathered and the stream closed before any member is touched, so a deep tree
    // holds no chain of open listings.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    return names;
}

Result<void> settle_folder(int folder, const std::string& shown);

Result<void> settle_member(int folder, const std::string& name, const std::string& shown) {
    const std::string member = shown + name;
    struct stat status;
    // A link reports itself here instead of what it points at, and so reaches the link branch.
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return fail(os_failure(member, errno));
    if (S_ISLNK(status.st_mode)) {
        std::string target(static_cast<size_t>(status.st_size) + 1, '\0');
        const ssize_t length = readlinkat(folder, name.c_str(), target.data(), target.size());
        if (length < 0) return fail(os_failure(member, errno));
        // readlinkat adds no terminating null, so the buffer is cut to the count it returned
        // before the target is judged.
        target.resize(static_cast<size_t>(length));
        if (!stays_inside(target)) return refused(member, "a link to " + target + " outside the update");
        return {};
    }
    if (S_ISREG(status.st_mode)) {
        // Any one execute bit makes a program: 0744 becomes 0755, 0640 becomes 0644.
        const mode_t mode = (status.st_mode & 0111) != 0 ? program_mode : file_mode;
        if (fchmodat(folder, name.c_str(), mode, 0) != 0) return fail(os_failure(member, errno));
        return {};
    }
    if (S_ISDIR(status.st_mode)) {
        UniqueFd inner(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner) return fail(os_failure(member, errno));
        // Set before the descent: a folder without execute bits can be listed, but its members
        // cannot be reached.
        if (fchmod(inner.get(), folder_mode) != 0) return fail(os_failure(member, errno));
        return settle_folder(inner.get(), member + "/");
    }
    if (S_ISFIFO(status.st_mode)) return refused(member, "a FIFO");
    if (S_ISSOCK(status.st_mode)) return refused(member, "a socket");
    return refused(member, "a device");
}

Result<void> settle_folder(int folder, const std::string& shown) {
    auto names = names_in(folder, shown);
    if (!names) return names.failure();
    for (const std::string& name : *names) {
        if (auto settled = settle_member(folder, name, shown); !settled) return settled;
    }
    return {};
}

}  // namespace

Result<void> settle_release_members(const std::string& folder) {
    UniqueFd top(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top) return fail(os_failure(folder, errno));
    return settle_folder(top.get(), "./");
}

}  // namespace varnok::shell::desktop
