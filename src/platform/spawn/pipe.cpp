/*
 * Creates both ends close-on-exec in one step, so a program started by another thread cannot
 * inherit them; the named overload only prefixes the error.
 */
#include "platform/spawn/pipe.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varnok::platform {

Result<Pipe> make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

Result<Pipe> make_pipe(const std::string& name) {
    auto made = make_pipe();
    if (!made) return fail(name + ": " + made.error());
    return made;
}

}  // namespace varnok::platform
