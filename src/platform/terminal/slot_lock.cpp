#include "platform/terminal/slot_lock.hpp"

#include "base/os_error.hpp"
#include "platform/environment.hpp"
#include "platform/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>

namespace varnok::platform {
namespace {

constexpr int counted_slots = 256;

struct flock whole_file_lock(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;  // must be 0 for open-file-description locks
    return lock;
}

std::string slot_path(const std::string& directory, uint64_t index) {
    return directory + "/" + std::to_string(index);
}

// The directory is shared by every user: sticky and writable by all, like /tmp.
Result<void> ensure_slot_directory(const std::string& directory) {
    if (mkdir(directory.c_str(), 01777) == 0) {
        chmod(directory.c_str(), 01777);  // mkdir's mode is cut by the umask
        return {};
    }
    if (errno != EEXIST) return fail(os_failure("slot directory " + directory, errno));
    struct stat status;
    if (lstat(directory.c_str(), &status) != 0) return fail(os_failure("slot directory " + directory, errno));
    if (!S_ISDIR(status.st_mode)) return fail("slot directory " + directory + ": not a directory");
    return {};
}

// Opens a slot's file as it stands: never through a link, never waiting, and
// only when it is a regular file.
int open_regular(const std::string& path, int flags) {
    return open_regular_file(path, flags | O_NOFOLLOW, 0666).release();
}

// Opens a slot's file without truncating it; the file of a slot another user
// made is opened read-only, which still lets us ask about its lock but not
// take it.
int open_slot_file(const std::string& path, bool create) {
    int fd = open_regular(path, O_RDWR | (create ? O_CREAT : 0));
    if (fd >= 0) {
        fchmod(fd, 0666);  // so other users can lock it too; fails harmlessly on theirs
        return fd;
    }
    if (errno == EACCES) return open_regular(path, O_RDONLY);
    return -1;
}

// Something another user left under a slot's name (a file we may not open,
// a link we will not follow, anything but a regular file) only makes that
// slot unusable for us.
bool exists_but_not_ours(const std::string& path, int error) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && (error == EACCES || !S_ISREG(status.st_mode));
}

}  // namespace

std::string slot_directory() {
    if (auto overridden = Environment::process().non_empty_text("VARNOK_SLOT_DIR")) return *overridden;
    return "/tmp/varnok-agent-slots";
}

Result<std::optional<std::unique_ptr<SlotLock>>> claim_slot() {
    const auto directory = slot_directory();
    if (auto made = ensure_slot_directory(directory); !made) return made.failure();
    for (uint64_t index = 0; index <= std::numeric_limits<uint32_t>::max(); ++index) {
        const auto path = slot_path(directory, index);
        UniqueFd fd(open_slot_file(path, true));
        if (!fd && !exists_but_not_ours(path, errno)) return fail(os_failure("slot " + path, errno));
        if (!fd) continue;
        auto lock = whole_file_lock(F_WRLCK);
        if (fcntl(fd.get(), F_OFD_SETLK, &lock) == 0) {
            return std::optional<std::unique_ptr<SlotLock>>(
                std::make_unique<SlotLock>(static_cast<uint32_t>(index), std::move(fd)));
        }
        const int error = errno;
        // Taken by someone, or a file we may not lock: either way not ours.
        if (error != EAGAIN && error != EACCES && error != EBADF) return fail(os_failure("slot " + path, error));
    }
    return std::optional<std::unique_ptr<SlotLock>>();
}

int count_taken_slots() {
    const auto directory = slot_directory();
    int taken = 0;
    for (uint32_t index = 0; index < counted_slots; ++index) {
        const UniqueFd fd(open_regular(slot_path(directory, index), O_RDONLY));
        if (!fd) continue;
        auto lock = whole_file_lock(F_WRLCK);
        if (fcntl(fd.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) ++taken;
    }
    return taken;
}

}  // namespace varnok::platform
