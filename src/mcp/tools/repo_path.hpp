#pragma once
// A repository path as the assistant writes it, made into the form the project
// keeps: blanks trimmed, "~" expanded, separators and "." components tidied, and
// made absolute against the server's working directory, which is the directory
// the assistant meant and the one the existence check looked at.

#include <optional>
#include <string>
#include <string_view>

namespace varnok::mcp {

// `home` expands "~" and "~/..."; without one they stay as written. An empty
// text stays empty, so that it names no directory.
std::string resolve_repo_path(std::string_view text, const std::optional<std::string>& home,
                              const std::string& working_directory);

// As above with the user's home and this process's working directory.
std::string resolve_repo_path(std::string_view text);

}  // namespace varnok::mcp
