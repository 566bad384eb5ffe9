/*
 * Reads the /proc/self/exe link. readlink() adds no terminating null, so the string is built from
 * the returned length.
 */
#include "platform/executable_path.hpp"

#include "base/os_error.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>

namespace varnok::platform {

Result<std::string> executable_path() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length < 0) return fail(os_error_text(errno));
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace varnok::platform
