/*
 * Builds the command line and environment changes for one agent from a request. agent_command
 * picks the agent, asks whether credentials may reach it, and has claude_line or codex_line join
 * the arguments. Request values enter the line through shell_quote, since a shell will parse it.
 * The first step that fails ends the whole call with its failure.
 */
#include "host/sessions/agent_line.hpp"

#include "base/utf8.hpp"
#include "host/agents/codex_config.hpp"
#include "host/agents/credentials.hpp"
#include "host/env/state_layout.hpp"
#include "host/env/state_root.hpp"

namespace varnok::host {
namespace {

// An empty string counts as absent, so an empty model adds no `--model ''`.
bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

// Takes the three files, the model, the session to resume and the prompt; cwd, others, writable,
// readonly and env are used for Codex only.
Result<std::string> claude_line(const AgentRequest& request) {
    if (!request.settings) return fail("a Claude Code session needs its settings file");
    if (!request.instructions) return fail("a Claude Code session needs its instructions file");
    if (!request.mcp) return fail("a Claude Code session needs its MCP config");
    std::string line = "claude --settings " + shell_quote(*request.settings) + " --append-system-prompt-file " +
                       shell_quote(*request.instructions) + " --mcp-config " + shell_quote(*request.mcp);
    if (given(request.model)) line += " --model " + shell_quote(*request.model);
    if (request.resume) line += " --resume " + shell_quote(*request.resume);
    // The "--" ends the options, so a prompt that starts with a dash is not read as one.
    if (given(request.prompt)) line += " -- " + shell_quote(*request.prompt);
    return line;
}

// What the card's Codex gets besides its request: the passed provider address
// and the state root its sandbox keeps read-only.
struct CodexSetting {
    bool credentials_pass;
    std::string state_root;
};

// `resume` is a subcommand and comes before the options, while the session it names is a
// positional word after "--", ahead of the prompt. Resuming "s1" in /w with the prompt "go on"
// gives: codex resume --cd '/w' ... -- 's1' 'go on'.
Result<std::string> codex_line(const AgentRequest& request, const CodexSetting& setting) {
    std::string line = "codex";
    if (given(request.resume)) line += " resume";
    line += " --cd " + shell_quote(request.cwd);
    for (const auto& directory : request.others) line += " --add-dir " + shell_quote(directory);
    // The request's variables reach Codex as configuration overrides; agent_command does not copy
    // them into the returned env.
    auto overrides = mcp_env_overrides(request.env);
    if (!overrides) return overrides.failure();
    if (auto address = base_url_override(setting.credentials_pass)) overrides->push_back(*address);
    for (auto& sandbox : sandbox_overrides({setting.state_root, request.writable, request.readonly})) {
        overrides->push_back(std::move(sandbox));
    }
    // Each override is quoted as one word, so spaces and quotes in its value survive the shell.
    for (const auto& override_text : *overrides) line += " -c " + shell_quote(override_text);
    if (given(request.model)) line += " --model " + shell_quote(*request.model);
    line += " --ask-for-approval never --dangerously-bypass-hook-trust";
    std::vector<std::string> words;
    if (given(request.resume)) words.push_back(shell_quote(*request.resume));
    if (given(request.prompt)) words.push_back(shell_quote(*request.prompt));
    if (!words.empty()) {
        line += " --";
        for (const auto& word : words) line += " " + word;
    }
    return line;
}

}  // namespace

std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped '
            // added and a new one opened: it's becomes 'it'\''s'. Empty text gives '', still one
            // word.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

Result<AgentLine> agent_command(const AgentRequest& request) {
    if (request.agent == "claude") {
        auto line = claude_line(request);
        if (!line) return line.failure();
        auto pass = credentials_reach_agents();
        if (!pass) return pass.failure();
        AgentLine agent{*line, pass_or_clear_credentials(claude_credentials(), *pass)};
        agent.env.emplace_back("CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD", "1");
        return agent;
    }
    if (request.agent == "codex") {
        auto pass = credentials_reach_agents();
        if (!pass) return pass.failure();
        auto root = env::state_home(platform::Environment::process());
        if (!root) return root.failure();
        // The same credentials answer steers both the address override in the line and the
        // variables below, so the two agree.
        auto line = codex_line(request, {*pass, *root});
        if (!line) return line.failure();
        // Created only once the line is built, so a request that fails earlier makes no directory.
        auto home = env::created_directory(env::card_codex_home(*root));
        if (!home) return home.failure();
        AgentLine agent{*line, pass_or_clear_credentials(codex_credentials(), *pass)};
        agent.env.emplace_back("CODEX_HOME", utf8_lossy(*home));
        return agent;
    }
    return fail("not an agent: " + request.agent);
}

}  // namespace varnok::host
