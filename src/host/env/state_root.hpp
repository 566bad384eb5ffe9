#pragma once
// The state root (the directory of all state) and the directories below it.
// The desktop process and the MCP server use the same rule.

#include "base/result.hpp"

#include <string>
#include <string_view>
#include <vector>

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

// state root/components..., created with its missing parents.
Result<std::string> home_join(const platform::Environment& environment,
                              const std::vector<std::string_view>& components);

// projects/<project>/events/<log>.jsonl, its directory created.
Result<std::string> events_log_path(const platform::Environment& environment, std::string_view project,
                                    std::string_view log);

}  // namespace varnok::env
