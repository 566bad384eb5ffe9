#pragma once
// The shell line a card's agent runs in its session, and the environment
// changes it gets, for Claude Code ("claude") and Codex ("codex").

#include "base/result.hpp"
#include "platform/environment.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::host {

struct AgentLine {
    std::string line;
    platform::EnvChanges env;
};

struct AgentRequest {
    std::string agent;
    std::string cwd;
    std::vector<std::string> others;
    std::vector<std::string> writable;  // Codex: what its sandbox may write besides the worktrees
    std::vector<std::string> readonly;  // Codex: paths it may only read, wherever they lie
    platform::EnvChanges env;
    std::optional<std::string> settings;
    std::optional<std::string> instructions;
    std::optional<std::string> mcp;
    std::optional<std::string> model;
    std::optional<std::string> resume;
    std::optional<std::string> prompt;
};

// One POSIX shell word: 'text' with each ' written as '\''.
std::string shell_quote(std::string_view text);

Result<AgentLine> agent_command(const AgentRequest& request);

}  // namespace varnok::host
