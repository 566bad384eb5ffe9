#pragma once
// The pane target `at` of kill_window and capture:
// {"window": {"window": <name>, "card": <card id or null>}} or {"run": {"id": <run id>}}.

#include "core/arg_reader.hpp"

#include <optional>
#include <string>

namespace varnok::host {

struct At {
    enum class Kind { window, run } kind = Kind::window;
    std::string window;  // the window's name, or the run id
    std::optional<std::string> card;  // carried, read by no command
};

// Reads `at` as the dispatcher's reader reads a tagged record; a bad value
// is recorded on the reader, which then answers the argument error.
At read_at(core::ArgReader& args);

}  // namespace varnok::host
