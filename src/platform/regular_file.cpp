/*
 * Opens first and checks the open descriptor afterwards, so the file examined is the very one
 * handed out, and tells a refusal through errno.
 */
#include "platform/regular_file.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace varnok::platform {

UniqueFd open_regular_file(const std::string& path, int flags, mode_t mode) {
    UniqueFd file(open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
    if (!file) return file;
    struct stat status;
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        file.reset();
        // Set after the reset, because closing the descriptor may change errno.
        errno = ENXIO;
    }
    return file;
}

std::string regular_file_failure(const std::string& path, int error) {
    return error == ENXIO ? path + ": not a regular file" : os_failure(path, error);
}

}  // namespace varnok::platform
