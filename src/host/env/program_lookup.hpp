#pragma once
// Finding programs along PATH. Nothing is cached: a program installed while the
// application runs is found at the next lookup.

#include "base/result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace varnok::platform {
class Environment;
}

namespace varnok::env {

// The first "<directory>/<name>" along the PATH value that is an executable
// regular file (a link counts by what it points to).
std::optional<std::string> path_entries(std::string_view name, std::string_view path_value);

// The full path of `name` along the program's PATH, else the bare name.
std::string which(std::string_view name, const platform::Environment& environment);

// The shell every pane runs its line in: bash when there is one (its `read -s`
// serves the start gate), else sh.
Result<std::string> find_sh(const platform::Environment& environment);

}  // namespace varnok::env
