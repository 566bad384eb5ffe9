/*
 * Keeps one file per running process in a directory under the state root. Start-up clears a plain
 * file out of the directory's place, creates the directory, sweeps dead markers and then writes
 * its own; the first step that fails ends it with an error. Shutdown works out the same path from
 * the process id and removes that file.
 */
#include "core/running_markers.hpp"

#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "host/env/state_layout.hpp"
#include "host/env/state_root.hpp"
#include "platform/environment.hpp"
#include "platform/process_liveness.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace varnok::core {
namespace {

std::string own_marker(const std::string& directory) { return directory + "/" + std::to_string(getpid()); }

// A process id can be reused, so being alive is not enough: the process must also run our
// executable. A name that is no process id counts as dead.
bool is_live_instance(const std::string& name) {
    pid_t pid;
    return platform::pid_alive(name) && platform::parse_pid(name, pid) && platform::runs_our_executable(pid);
}

// A plain file with the directory's name would make creating the directory fail. lstat does not
// follow links, so a symbolic link is left alone, and a missing path is no error.
Result<void> replace_plain_file(const std::string& directory) {
    struct stat status;
    if (lstat(directory.c_str(), &status) == 0 && S_ISREG(status.st_mode) && unlink(directory.c_str()) != 0) {
        return fail(os_failure(directory, errno));
    }
    return {};
}

Result<void> sweep_dead_markers(const std::string& directory) {
    DIR* listing = opendir(directory.c_str());
    if (!listing) return fail(os_failure(directory, errno));
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (is_live_instance(name)) continue;
        // A subdirectory cannot be removed as a file; it stays.
        unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
    return {};
}

}  // namespace

Result<void> mark_running() {
    auto root = env::state_home(platform::Environment::process());
    if (!root) return fail("no state root to mark the app running in: " + root.error());
    const std::string directory = env::running_directory(*root);

    if (auto replaced = replace_plain_file(directory); !replaced) return replaced;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return fail(os_failure(utf8_lossy(directory), error.value()));
    if (auto swept = sweep_dead_markers(directory); !swept) return swept;

    const std::string marker = own_marker(directory);
    // A marker left under our own process id passes the sweep as live, so an existing file is
    // reused rather than refused.
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(os_failure(utf8_lossy(marker), errno));
    close(fd);
    return {};
}

void clear_running_marker() {
    auto root = env::state_home(platform::Environment::process());
    if (!root) return;
    unlink(own_marker(env::running_directory(*root)).c_str());
}

}  // namespace varnok::core
