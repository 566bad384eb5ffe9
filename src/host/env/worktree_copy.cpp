#include "host/env/worktree_copy.hpp"

#include "base/os_error.hpp"
#include "platform/files_beneath.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varnok::env {
namespace {

using platform::UniqueFd;

// A path as its folder ("" at the top) and its last step.
struct Steps {
    std::string folder;
    std::string name;
};

Steps steps_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// The folder below `top` reached without a link; `top` itself for "".
Result<UniqueFd> folder_below(int top, const std::string& folder, const std::string& shown) {
    if (!folder.empty()) return platform::open_below(top, folder, O_PATH | O_DIRECTORY, shown);
    UniqueFd same(fcntl(top, F_DUPFD_CLOEXEC, 0));
    if (!same) return fail(os_failure(shown, errno));
    return same;
}

Result<UniqueFd> made_folder(int copy, const std::string& folder, const std::string& shown) {
    if (!folder.empty()) {
        if (auto made = platform::make_folders_beneath(copy, folder, 0700); !made) return made.failure();
    }
    return folder_below(copy, folder, shown);
}

Result<CopyOutcome> copy_bytes(int source, const struct stat& status, int copy, const Steps& steps,
                               const std::string& shown) {
    auto folder = made_folder(copy, steps.folder, shown);
    if (!folder) return folder.failure();
    // git tells an executable file by its owner's execute bit alone.
    const mode_t mode = (status.st_mode & S_IXUSR) ? 0700 : 0600;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd target(openat(folder->get(), steps.name.c_str(), flags, mode));
    if (!target) return fail(os_failure(shown, errno));
    // The size the file had when it was looked at, as git reads it: one that grows meanwhile is not followed.
    for (off_t left = status.st_size; left > 0;) {
        const ssize_t sent = sendfile(target.get(), source, nullptr, static_cast<size_t>(left));
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return fail(os_failure(shown, errno));
        if (sent == 0) break;  // cut shorter meanwhile
        left -= sent;
    }
    return CopyOutcome::copied;
}

Result<CopyOutcome> copy_link(int source_folder, int copy, const Steps& steps, const std::string& shown) {
    char target[PATH_MAX];
    const ssize_t length = readlinkat(source_folder, steps.name.c_str(), target, sizeof target);
    if (length < 0) return CopyOutcome::gone;  // no link any more
    auto folder = made_folder(copy, steps.folder, shown);
    if (!folder) return folder.failure();
    if (symlinkat(std::string(target, static_cast<size_t>(length)).c_str(), folder->get(), steps.name.c_str()) != 0) {
        return fail(os_failure(shown, errno));
    }
    return CopyOutcome::copied;
}

}  // namespace

Result<CopyOutcome> copy_beneath(int worktree, int copy, const std::string& path) {
    const Steps steps = steps_of(path);
    auto folder = folder_below(worktree, steps.folder, path);
    if (!folder) return folder.error() == os_failure(path, ELOOP) ? CopyOutcome::behind_link : CopyOutcome::gone;
    // Not blocking: a pipe put in the file's place is not waited on.
    UniqueFd file(openat(folder->get(), steps.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file && errno == ELOOP) return copy_link(folder->get(), copy, steps, path);
    struct stat status;
    if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return CopyOutcome::gone;
    return copy_bytes(file.get(), status, copy, steps, path);
}

}  // namespace varnok::env
