/*
 * Asks stat(), which follows links, and counts every failure as no directory.
 */
#include "platform/file_status.hpp"

#include <sys/stat.h>

namespace varnok::platform {

bool is_directory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace varnok::platform
