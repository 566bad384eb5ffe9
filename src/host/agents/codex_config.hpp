#pragma once
// Values handed to Codex as configuration overrides on its command line.

#include "base/result.hpp"
#include "platform/environment.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::host {

// A double-quoted configuration string: \ " line feed and tab escaped.
std::string config_escape(std::string_view text);

// For each variable, in ascending byte order of the names:
// mcp_servers.varnok.env.<name>="<value>", which sets it for the MCP server
// Codex starts. Fails on the first name in that order that is not a variable
// name ("not an environment variable name: <name>").
Result<std::vector<std::string>> mcp_env_overrides(const platform::EnvChanges& env);

// openai_base_url="<OPENAI_BASE_URL>" when the credentials reach the agents and
// the application's environment sets that variable: Codex takes its provider's
// address from its configuration only, no longer from the variable.
std::optional<std::string> base_url_override(bool credentials_pass);

// What a card's Codex may write from its sandbox besides its worktrees (which
// it is given as working folder and --add-dir), and the paths it may only read
// wherever they lie: inside those, or inside what Codex lets every command
// write (the temporary folders). Nothing of the state root is writable unless
// listed.
struct SandboxGrants {
    std::string state_root;
    std::vector<std::string> writable;
    std::vector<std::string> readonly;
};

// The overrides that give the card's commands a permission profile of their
// own: Codex's workspace profile (its working folder, the --add-dir folders
// with their .git pointers read-only, the temporary folders), the state root
// read-only, then the grants. A path both writable and read-only is read-only.
std::vector<std::string> sandbox_overrides(const SandboxGrants& grants);

}  // namespace varnok::host
