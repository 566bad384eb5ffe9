#pragma once
// Adoption of the user's PATH by the desktop process, at start-up and again when
// the prerequisite check asks for it.

#include <future>
#include <mutex>
#include <optional>
#include <string>

namespace varnok::platform {
class Environment;
}

namespace varnok::env {

// The login shell that was asked for its PATH and gave none.
struct Unanswered {
    std::string shell;
    bool timed_out = false;
};

struct Adopted {
    std::optional<Unanswered> unanswered;
};

// The managed state: the last adoption's record behind its own lock.
struct AdoptedState {
    std::mutex lock;
    Adopted adopted;
    // Ready once the start-up's ask of the login shell, made in the background, has ended;
    // the record is not read before.
    std::shared_future<void> start_up;
};

// Appends "$HOME/.local/bin" to PATH when PATH lacks it and rewrites PATH
// without empty entries. A PATH that cannot be written back stays as it was.
Adopted adopt(platform::Environment& environment);

}  // namespace varnok::env
