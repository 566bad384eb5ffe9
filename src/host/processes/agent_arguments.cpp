#include "host/processes/agent_arguments.hpp"

#include "host/agents/codex_config.hpp"

namespace varnok::host {
namespace {

// An argument list under construction; the first refusal is kept and answered at the end.
class ArgumentList {
public:
    explicit ArgumentList(std::initializer_list<std::string> first) : args_(first) {}

    void add(std::string text) { args_.push_back(std::move(text)); }
    void add_checked(std::string_view what, std::string_view value) {
        if (refusal_) return;
        auto checked = check_option_value(what, value);
        if (checked) args_.push_back(std::move(*checked));
        else refusal_ = checked.error();
    }
    void add_model(const std::optional<std::string>& model) {
        if (!model || model->empty()) return;
        add("--model");
        add_checked("model", *model);
    }
    void refuse(std::string text) {
        if (!refusal_) refusal_ = std::move(text);
    }

    Result<std::vector<std::string>> finish() {
        if (refusal_) return fail(*refusal_);
        return std::move(args_);
    }

private:
    std::vector<std::string> args_;
    std::optional<std::string> refusal_;
};

// The variables the MCP server of a turn needs: Varnok's own. The project's variables (often
// tokens) reach the turn through its environment alone, never through a command line that every
// local user can read.
platform::EnvChanges server_variables(const platform::EnvChanges& env) {
    platform::EnvChanges own;
    for (const auto& entry : env) {
        if (entry.first.starts_with("VARNOK_")) own.push_back(entry);
    }
    return own;
}

}  // namespace

Result<std::string> check_option_value(std::string_view what, std::string_view value) {
    if (value.empty() || value.front() == '-') return fail("not a " + std::string(what) + ": " + std::string(value));
    return std::string(value);
}

// A turn runs in a card's worktree, which its agent wrote: the folder's own settings (.claude/, with
// hooks) and MCP servers (.mcp.json) are not read, or a sandboxed agent's programs would run through
// the turn outside its sandbox. The person's own settings and Varnok's MCP server are.
Result<std::vector<std::string>> claude_action_arguments(const ClaudeActionArgs& given) {
    ArgumentList args{"--permission-mode", "acceptEdits", "--output-format", "stream-json", "--verbose",
                      "--setting-sources", "user", "--strict-mcp-config", "--mcp-config"};
    args.add_checked("mcp config path", given.mcp);
    args.add_model(given.model);
    args.add("-p");
    args.add("--allowedTools");
    args.add("mcp__varnok__*");
    for (const auto& pattern : given.allow) args.add_checked("tool pattern", pattern);
    return args.finish();
}

Result<std::vector<std::string>> codex_action_arguments(const CodexActionArgs& given) {
    ArgumentList args{"exec", "--json", "--sandbox", "workspace-write"};
    // Every name is checked, also those that stay off the command line.
    if (auto checked = mcp_env_overrides(given.env); !checked) {
        args.refuse(checked.error());
    } else {
        auto overrides = mcp_env_overrides(server_variables(given.env));
        for (auto& setting : *overrides) {
            args.add("-c");
            args.add(std::move(setting));
        }
    }
    args.add_model(given.model);
    return args.finish();
}

Result<std::vector<std::string>> claude_assistant_arguments(const ClaudeAssistantArgs& given) {
    ArgumentList args{"--print", "--verbose", "--output-format", "stream-json", "--input-format", "stream-json",
                      "--include-partial-messages", "--settings"};
    args.add_checked("settings path", given.settings);
    args.add("--append-system-prompt-file");
    args.add_checked("instructions path", given.instructions);
    args.add("--mcp-config");
    args.add_checked("mcp config path", given.mcp);
    args.add_model(given.model);
    if (given.resume) {
        args.add("--resume");
        args.add_checked("session id", *given.resume);
    }
    return args.finish();
}

Result<std::vector<std::string>> codex_assistant_arguments(const CodexAssistantArgs& given) {
    ArgumentList args{"exec", "--json", "--sandbox", "read-only"};
    for (const auto& directory : given.others) {
        args.add("--add-dir");
        args.add_checked("worktree path", directory);
    }
    args.add_model(given.model);
    if (given.resume) {
        args.add("resume");
        args.add_checked("session id", *given.resume);
        args.add("-");
    }
    return args.finish();
}

}  // namespace varnok::host
