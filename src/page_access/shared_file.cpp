/*
 * Reading and replacing take the same path: lock the folder, clear leftover temporary files, then
 * work on the content while the LockedFolder keeps the lock until the function returns. A version
 * given out by a read is compared by a later replace under the lock that also covers the rename,
 * so no other writer that takes the lock can come between. write_and_rename takes no lock itself.
 */
#include "page_access/shared_file.hpp"

#include "base/os_error.hpp"
#include "page_access/link_free_open.hpp"
#include "platform/files_beneath.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace varnok::page_access {
namespace {

using platform::UniqueFd;

constexpr std::string_view temporary_suffix = ".tmp";
constexpr size_t temporary_id_length = 8;
constexpr auto lock_retry = std::chrono::milliseconds(5);

// The file's folder, opened to be locked and listed, and the file's name in it.
struct LockedFolder {
    UniqueFd directory;
    std::string name;
};

// Takes the folder's lock, waiting while another reader or writer holds it; the
// lock goes with the handle.
Result<LockedFolder> lock_folder(const std::string& path, const std::string& shown,
                                 std::chrono::milliseconds lock_wait) {
    auto parent = open_parent_link_free(path, shown);
    if (!parent) return parent.failure();
    // The parent handle is O_PATH, which flock() and directory listing refuse, so the same folder
    // is opened again for reading.
    UniqueFd directory(openat(parent->directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return fail(os_failure(shown, errno));
    const auto deadline = std::chrono::steady_clock::now() + lock_wait;
    // The lock is requested without blocking so that the wait can be bounded. The first attempt
    // comes before the deadline check, so a wait of zero still tries once.
    while (flock(directory.get(), LOCK_EX | LOCK_NB) != 0) {
        // An interrupted attempt is treated like a busy lock: both sleep and try again until the
        // deadline.
        if (errno != EWOULDBLOCK && errno != EINTR) return fail(os_failure(shown, errno));
        if (std::chrono::steady_clock::now() >= deadline) {
            return fail(shown + ": another writer kept its folder locked");
        }
        std::this_thread::sleep_for(lock_retry);
    }
    return LockedFolder{std::move(directory), std::move(parent->name)};
}


// A missing file is a success without a value, which keeps it apart from an empty file, whose
// value is an empty string.
Result<std::optional<std::string>> read_content(const LockedFolder& folder, const std::string& shown) {
    UniqueFd file(openat(folder.directory.get(), folder.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file && errno == ENOENT) return std::optional<std::string>();
    if (!file) return fail(os_failure(shown, errno));
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail(os_failure(shown, errno));
        if (count == 0) break;
        content.append(buffer, static_cast<size_t>(count));
    }
    return std::optional<std::string>(std::move(content));
}

// Capital letters do not count, in line with the "%08x" that temporary_name writes.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "<name>.<eight hexadecimal digits>.tmp": a temporary file of this name's writers.
bool is_temporary_of(std::string_view entry, std::string_view name) {
    // For "a.json" the length must be 6 + 1 + 8 + 4 = 19, as in "a.json.0012abcd.tmp". Testing it
    // first keeps the index below within the entry.
    const size_t length = name.size() + 1 + temporary_id_length + temporary_suffix.size();
    if (entry.size() != length || !entry.starts_with(name) || entry[name.size()] != '.' ||
        !entry.ends_with(temporary_suffix)) {
        return false;
    }
    for (char c : entry.substr(name.size() + 1, temporary_id_length)) {
        if (!is_hex_digit(c)) return false;
    }
    return true;
}

// Under the lock no writer is mid-write, so a temporary file of the name is
// one a writer left when it died. Failing to remove it is left for the next.
void remove_left_temporaries(const LockedFolder& folder) {
    // closedir() closes the descriptor it works on, so it gets a duplicate. The lock survives
    // that, because it belongs to the open file both descriptors share.
    const int listing_fd = dup(folder.directory.get());
    if (listing_fd < 0) return;
    DIR* listing = fdopendir(listing_fd);
    if (!listing) {
        close(listing_fd);
        return;
    }
    // The duplicate also shares the read position, so the listing is wound back to the start.
    rewinddir(listing);
    while (dirent* entry = readdir(listing)) {
        if (is_temporary_of(entry->d_name, folder.name)) unlinkat(folder.directory.get(), entry->d_name, 0);
    }
    closedir(listing);
}

std::string temporary_name(const std::string& name) {
    uint32_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // The clock stands in when no random bytes come. A name already taken makes the exclusive
        // creation fail instead of overwriting that file.
        random = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    char id[temporary_id_length + 1];
    // Padding with zeros keeps the id at eight digits (0x12abcd gives "0012abcd"), the length
    // is_temporary_of insists on.
    std::snprintf(id, sizeof id, "%08x", random);
    return name + "." + id + std::string(temporary_suffix);
}

}  // namespace

// FNV-1a over the bytes, as 16 hexadecimal digits.
std::string version_of(std::string_view content) {
    // Empty content keeps this start value and gives "cbf29ce484222325", so an existing empty file
    // never shares the version of a missing one.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : content) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

Result<FileIdentity> write_and_rename(int directory, const std::string& name, std::string_view content,
                                      const std::string& shown, std::optional<mode_t> mode) {
    const std::string temporary = temporary_name(name);
    UniqueFd file(openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file) return fail(os_failure(shown, errno));
    // Each later step runs only while `written` still holds a success, so the first failure is the
    // one reported.
    Result<void> written = platform::write_all(file.get(), content, shown);
    // fchmod() sets the bits exactly, while the mode given to openat() is narrowed by the umask.
    if (written && mode && fchmod(file.get(), *mode) != 0) written = fail(os_failure(shown, errno));
    struct stat status;
    // A rename keeps the inode, so the identity taken from the handle now is also that of the file
    // under its final name.
    if (written && fstat(file.get(), &status) != 0) written = fail(os_failure(shown, errno));
    // Some file systems report a failed write only at close(), so its result is checked before the
    // rename. release() gives up ownership first, so the descriptor is not closed twice.
    if (written && close(file.release()) != 0) written = fail(os_failure(shown, errno));
    if (written && renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
        written = fail(os_failure(shown, errno));
    }
    if (!written) {
        unlinkat(directory, temporary.c_str(), 0);
        return written.failure();
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

Result<VersionedContent> read_versioned(const std::string& path, const std::string& shown,
                                        std::chrono::milliseconds lock_wait) {
    auto folder = lock_folder(path, shown, lock_wait);
    if (!folder) return folder.failure();
    remove_left_temporaries(*folder);
    auto content = read_content(*folder, shown);
    if (!content) return content.failure();
    std::string version = *content ? version_of(**content) : std::string();
    return VersionedContent{std::move(*content), std::move(version)};
}

Result<Replacement> replace_whole(const std::string& path, const std::string& shown, std::string_view content,
                                  const std::optional<std::string>& expected, std::chrono::milliseconds lock_wait) {
    auto folder = lock_folder(path, shown, lock_wait);
    if (!folder) return folder.failure();
    remove_left_temporaries(*folder);
    // Without an expected version the old content is not read at all. A version obtained for a
    // missing file matches only while the file is still missing.
    if (expected) {
        auto current = read_content(*folder, shown);
        if (!current) return current.failure();
        std::string version = *current ? version_of(**current) : std::string();
        // A mismatch is a successful answer carrying the current version, so the caller can tell a
        // conflict from a failed read.
        if (version != *expected) return Replacement{false, std::move(version)};
    }
    if (auto written = write_and_rename(folder->directory.get(), folder->name, content, shown); !written) {
        return written.failure();
    }
    return Replacement{true, version_of(content)};
}

}  // namespace varnok::page_access
