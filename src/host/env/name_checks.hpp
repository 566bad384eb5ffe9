#pragma once
// Guards for caller-given names before they become path components or
// environment variable names.

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace varnok::env {

// Non-empty, not starting with "-", only ASCII letters, digits, "-", "." and "_",
// and no ".." anywhere. Refused: "not a <label>: <value>".
Result<std::string> check_path_component(std::string_view label, std::string_view value);

// A letter or "_" first, then letters, digits and "_".
// Refused: "not an environment variable name: <name>".
Result<void> check_env_name(std::string_view name);

}  // namespace varnok::env
