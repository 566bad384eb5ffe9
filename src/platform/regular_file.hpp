#pragma once
// Opening a file that others can replace: only a regular file is taken, and
// the open never waits (a FIFO put in the file's place would hold an open for
// reading until a writer came, and one for writing until a reader came).

#include "platform/spawn/unique_fd.hpp"

#include <sys/types.h>

#include <string>

namespace varnok::platform {

// open(2) of `path` with `flags`, plus O_NONBLOCK and O_CLOEXEC. Fails as
// open(2) does, with errno set; anything but a regular file fails with ENXIO.
UniqueFd open_regular_file(const std::string& path, int flags, mode_t mode = 0644);

// The failure text of a failed open_regular_file: the system's words, or
// "<path>: not a regular file".
std::string regular_file_failure(const std::string& path, int error);

}  // namespace varnok::platform
