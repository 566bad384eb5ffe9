#pragma once
// The argument lists of the agent processes. Every caller-given value that
// stands as an argument of its own is refused when it could be read as an
// option. A prompt is never an argument: it goes on the process's input, as a
// command line holds no more than 128 KiB of it.

#include "base/result.hpp"
#include "platform/environment.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::host {

// The value, or "not a <what>: <value>" when it is empty or begins with "-".
Result<std::string> check_option_value(std::string_view what, std::string_view value);

struct ClaudeActionArgs {
    std::string mcp;
    std::vector<std::string> allow;
    std::optional<std::string> model;
};
Result<std::vector<std::string>> claude_action_arguments(const ClaudeActionArgs& given);

struct CodexActionArgs {
    const platform::EnvChanges& env;
    std::optional<std::string> model;
};
Result<std::vector<std::string>> codex_action_arguments(const CodexActionArgs& given);

struct ClaudeAssistantArgs {
    std::string settings;
    std::string instructions;
    std::string mcp;
    std::optional<std::string> model;
    std::optional<std::string> resume;
};
Result<std::vector<std::string>> claude_assistant_arguments(const ClaudeAssistantArgs& given);

struct CodexAssistantArgs {
    std::vector<std::string> others;
    std::optional<std::string> model;
    std::optional<std::string> resume;
};
Result<std::vector<std::string>> codex_assistant_arguments(const CodexAssistantArgs& given);

}  // namespace varnok::host
