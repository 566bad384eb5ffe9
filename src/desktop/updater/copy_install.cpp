/*
 * Replaces an installed copy, either a whole folder or a single file, with a new one prepared
 * under a temporary name in the same parent folder. Staying in that folder lets a rename do the
 * swap without copying across file systems. Unpacking or copying, checks and permissions all come
 * before the swap, and the first failure skips the steps after it. What is left under the
 * temporary name is then removed.
 */
#include "desktop/updater/copy_install.hpp"

#include "base/os_error.hpp"
#include "desktop/updater/release_members.hpp"
#include "host/env/program_lookup.hpp"
#include "page_access/fs_tree.hpp"
#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace varnok::shell::desktop {
namespace {

constexpr auto unpack_time = std::chrono::minutes(5);

// For "/opt/varnok/varnok" the folder is "/opt/varnok" and the name "varnok"; without a slash both
// answer the whole path.
std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A fresh name beside `path` ("<folder>/.<name>.update-XXXXXX") made by `make`.
template <typename Make>
Result<std::string> fresh_beside(const std::string& path, Make make) {
    const std::string pattern = folder_of(path) + "/." + name_of(path) + ".update-XXXXXX";
    // mkdtemp and mkostemp write the chosen name over the X's, so they need a writable,
    // NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!make(name.data())) return fail(os_failure("cannot write beside " + path, errno));
    return std::string(name.data());
}

// Clean-up failures are dropped, so they never change the outcome of an install.
void remove_quietly(const std::string& path) {
    auto parent = page_access::open_parent_link_free(path, path);
    if (parent) (void)page_access::remove_tree(*parent, path);
}

Result<void> writable(const std::string& folder) {
    if (access(folder.c_str(), W_OK) != 0) return fail("cannot replace this copy: " + folder + " is not writable");
    return {};
}

Result<void> unpack(const std::string& artefact, const std::string& into) {
    auto& environment = platform::Environment::process();
    platform::SpawnOptions tar;
    tar.program = env::which("tar", environment);
    // Unpacked files belong to the user running this, and their modes are cut by the umask instead
    // of being restored as archived.
    tar.args = {"-xzf", artefact, "-C", into, "--no-same-owner", "--no-same-permissions"};
    tar.environment = environment.for_child();
    auto finished = platform::run_to_end(tar, std::chrono::steady_clock::now() + unpack_time);
    if (!finished) return fail("could not unpack the update: " + finished.error());
    if (finished->code != 0) return fail("could not unpack the update: " + finished->stderr_text);
    return {};
}

Result<void> check_executable(const std::string& path) {
    struct stat status;
    // lstat judges a link itself, so a link under the program's name does not count as the
    // program.
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !(status.st_mode & S_IXUSR)) {
        return fail("the update holds no " + name_of(path) + " program");
    }
    return {};
}

// Swaps two folders in one step where the file system can; else moves the old
// one aside and puts it back when the new one cannot take its place.
Result<void> swap_folders(const std::string& fresh, const std::string& current) {
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, current.c_str(), RENAME_EXCHANGE) == 0) return {};
    // Only these two errors, for an exchange that is not supported, lead on to the slower way; any
    // other is reported with both folders still in their places.
    if (errno != EINVAL && errno != ENOSYS) return fail(os_failure("could not swap in the update", errno));
    auto aside = fresh_beside(current, [](char* name) { return mkdtemp(name) != nullptr; });
    if (!aside) return aside.failure();
    // A rename may replace an empty folder, so the one mkdtemp just made holds the name until the
    // old copy takes it.
    if (rename(current.c_str(), aside->c_str()) != 0) {
        const int error = errno;
        rmdir(aside->c_str());
        return fail(os_failure("could not move the running copy aside", error));
    }
    if (rename(fresh.c_str(), current.c_str()) != 0) {
        // The rename that puts the old copy back may overwrite errno, so the first error is kept
        // for the message.
        const int error = errno;
        rename(aside->c_str(), current.c_str());
        return fail(os_failure("could not swap in the update", error));
    }
    remove_quietly(*aside);
    return {};
}

Result<void> copy_contents(const std::string& from, int to) {
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return fail(os_failure(from, errno));
    struct stat status;
    fstat(source, &status);
    off_t offset = 0;
    while (offset < status.st_size) {
        const ssize_t sent = sendfile(to, source, &offset, static_cast<size_t>(status.st_size - offset));
        // sendfile may send less than asked and moves `offset` on by what it sent, so the loop
        // resumes there. Zero means the source ended before its measured size; it sets no errno,
        // hence EIO.
        if (sent <= 0) {
            const int error = sent < 0 ? errno : EIO;
            close(source);
            return fail(os_failure("could not copy the update", error));
        }
    }
    close(source);
    // The bytes are flushed to disk before the caller renames the file into place, and a late
    // write error shows up here.
    if (fsync(to) != 0) return fail(os_failure("could not copy the update", errno));
    return {};
}

}  // namespace

Result<std::string> install_unpacked_copy(const std::string& artefact, const std::string& executable) {
    const std::string folder = folder_of(executable);
    // For "/opt/varnok/varnok" this checks "/opt", where the new folder is made and swapped in;
    // the next check covers "/opt/varnok", whose entries are removed after the swap.
    if (auto ok = writable(folder_of(folder)); !ok) return ok.failure();
    if (auto ok = writable(folder); !ok) return ok.failure();
    struct stat folder_status;
    if (stat(folder.c_str(), &folder_status) != 0) return fail(os_failure(folder, errno));
    auto fresh = fresh_beside(folder, [](char* name) { return mkdtemp(name) != nullptr; });
    if (!fresh) return fresh.failure();
    Result<void> ready = unpack(artefact, *fresh);
    if (ready) ready = settle_release_members(*fresh);
    if (ready) ready = check_executable(*fresh + "/" + name_of(executable));
    // mkdtemp makes the folder 0700, so the old folder's mode is carried over to keep the copy
    // open to whoever could use it before.
    if (ready && chmod(fresh->c_str(), folder_status.st_mode & 07777) != 0) ready = fail(os_failure(*fresh, errno));
    if (ready) ready = swap_folders(*fresh, folder);
    // After an exchange the old copy lies there; after a failure, the unfinished new one.
    remove_quietly(*fresh);
    if (!ready) return ready.failure();
    return executable;
}

Result<std::string> install_single_file(const std::string& artefact, const std::string& file) {
    if (auto ok = writable(folder_of(file)); !ok) return ok.failure();
    struct stat file_status;
    if (stat(file.c_str(), &file_status) != 0) return fail(os_failure(file, errno));
    int fd = -1;
    // The lambda hands the open descriptor out through `fd`, which is valid once fresh_beside
    // succeeds.
    auto fresh = fresh_beside(file, [&fd](char* name) { return (fd = mkostemp(name, O_CLOEXEC)) >= 0; });
    if (!fresh) return fresh.failure();
    Result<void> ready = copy_contents(artefact, fd);
    // mkostemp creates the file 0600, so without the old file's mode the new one could not be
    // executed.
    if (ready && fchmod(fd, file_status.st_mode & 07777) != 0) ready = fail(os_failure(*fresh, errno));
    close(fd);
    if (ready && rename(fresh->c_str(), file.c_str()) != 0) ready = fail(os_failure("could not swap in the update", errno));
    if (!ready) {
        unlink(fresh->c_str());
        return ready.failure();
    }
    return file;
}

}  // namespace varnok::shell::desktop
