/*
 * Makes a uniquely named file in a folder checked to belong to the user, and ties descriptor and
 * path to one object that closes and unlinks them on destruction.
 */
#include "desktop/updater/artefact_file.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace varnok::shell::desktop {
namespace {

Result<void> private_directory(const std::string& directory) {
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_failure(directory, errno));
    struct stat status;
    // A folder that was already there passes as EEXIST above, so its type and owner are checked
    // here; lstat does not follow links, so a link to a folder is refused.
    if (lstat(directory.c_str(), &status) != 0) return fail(os_failure(directory, errno));
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
        return fail("not a folder of this user's: " + directory);
    }
    return {};
}

}  // namespace

Result<ArtefactFile> ArtefactFile::create(const std::string& directory) {
    if (auto made = private_directory(directory); !made) return made.failure();
    std::string pattern = directory + "/download-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp makes the file 0600 and refuses one that exists.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail(os_failure(directory, errno));
    return ArtefactFile(fd, name.data());
}

ArtefactFile::ArtefactFile(ArtefactFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    // The emptied source then closes and unlinks nothing when it is destroyed.
    other.fd_ = -1;
    other.path_.clear();
}

ArtefactFile::~ArtefactFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
}

}  // namespace varnok::shell::desktop
