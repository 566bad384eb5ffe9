#pragma once
// The state root (the directory of all state), found by the same rule in the
// desktop process and the MCP server. What lies below it: state_layout.hpp.

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace varnok::platform {
class Environment;
}

namespace varnok::env {

// USERPROFILE when non-empty, else HOME (even when empty), else "HOME is not set".
Result<std::string> user_home(const platform::Environment& environment);

// A non-empty VARNOK_HOME, created with its parents and made canonical (its
// bytes as the system gives them, which may not be UTF-8);
// else ".varnok" in the user's home, neither created nor resolved.
Result<std::string> state_home(const platform::Environment& environment);

// The directory, created with its missing parents.
Result<std::string> created_directory(const std::string& directory);

// projects/<project>/events/<log>.jsonl, its directory created.
Result<std::string> events_log_path(const platform::Environment& environment, std::string_view project,
                                    std::string_view log);

}  // namespace varnok::env
