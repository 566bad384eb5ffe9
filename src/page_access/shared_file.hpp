#pragma once
// Files that several writers replace whole: windows of this app and other
// instances on the same state root. Each reader and writer holds a lock on the
// file's folder (flock) while it reads or replaces, so a writer can replace
// only the content it last read, and a temporary file that a writer killed
// mid-write left behind is removed by the next one that takes the lock.
// The file is replaced by renaming a temporary file beside it over it: a
// reader sees the old content or the new, never a part.

#include "base/result.hpp"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::page_access {

// How long a reader or writer waits for another to let go of the folder.
inline constexpr std::chrono::milliseconds shared_file_lock_wait{5000};

struct VersionedContent {
    std::optional<std::string> content;  // nothing when the file does not exist
    // Changes whenever the content does; empty for a missing file.
    std::string version;
};

struct Replacement {
    // False when the file's version was not the one expected: nothing was written.
    bool replaced;
    // The file's version now.
    std::string version;
};

// The version read_versioned answers for this content: a hash that tells one
// content from another, not a safeguard against forgery.
std::string version_of(std::string_view content);

// `path` is absolute, normalised and without links (as the scope check
// answers it); failures read "<shown>: <system error>".
Result<VersionedContent> read_versioned(const std::string& path, const std::string& shown,
                                        std::chrono::milliseconds lock_wait = shared_file_lock_wait);

// Replaces the file's content whole, when `expected` is none or the file's
// version now; creates the file when it is missing.
Result<Replacement> replace_whole(const std::string& path, const std::string& shown, std::string_view content,
                                  const std::optional<std::string>& expected,
                                  std::chrono::milliseconds lock_wait = shared_file_lock_wait);

// A file as the file system knows it, whatever its name.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// Writes the content to a temporary file beside `name` in the open directory
// (a handle; O_PATH will do), created exclusively and never through a link,
// and renames it over `name`, which a reader then finds old or new, never in
// part; on failure the temporary file is removed again. `mode`: the file's
// permission bits, else 0644 less the umask. Answers the file written.
Result<FileIdentity> write_and_rename(int directory, const std::string& name, std::string_view content,
                                      const std::string& shown, std::optional<mode_t> mode = std::nullopt);

}  // namespace varnok::page_access
