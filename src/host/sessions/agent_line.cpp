#include "host/sessions/agent_line.hpp"

#include "base/json.hpp"
#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/state_root.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace varnok::host {
namespace {

bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

Result<std::string> claude_line(const AgentRequest& request) {
    if (!request.settings) return fail("a Claude Code session needs its settings file");
    if (!request.instructions) return fail("a Claude Code session needs its instructions file");
    if (!request.mcp) return fail("a Claude Code session needs its MCP config");
    std::string line = "claude --settings " + shell_quote(*request.settings) + " --append-system-prompt-file " +
                       shell_quote(*request.instructions) + " --mcp-config " + shell_quote(*request.mcp);
    if (given(request.model)) line += " --model " + shell_quote(*request.model);
    if (request.resume) line += " --resume " + shell_quote(*request.resume);
    if (given(request.prompt)) line += " -- " + shell_quote(*request.prompt);
    return line;
}

Result<std::string> codex_line(const AgentRequest& request) {
    std::string line = "codex";
    if (given(request.resume)) line += " resume";
    line += " --cd " + shell_quote(request.cwd);
    for (const auto& directory : request.others) line += " --add-dir " + shell_quote(directory);
    for (const auto& directory : request.writable) line += " --add-dir " + shell_quote(directory);
    auto sorted = request.env;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, value] : sorted) {
        if (auto checked = env::check_env_name(name); !checked) return checked.failure();
        line += " -c " + shell_quote("mcp_servers.varnok.env." + name + "=" + config_escape(value));
    }
    if (given(request.model)) line += " --model " + shell_quote(*request.model);
    line += " --sandbox workspace-write --ask-for-approval never --dangerously-bypass-hook-trust";
    std::vector<std::string> words;
    if (given(request.resume)) words.push_back(shell_quote(*request.resume));
    if (given(request.prompt)) words.push_back(shell_quote(*request.prompt));
    if (!words.empty()) {
        line += " --";
        for (const auto& word : words) line += " " + word;
    }
    return line;
}

Result<std::string> read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail(os_failure(path, errno));
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) return fail(os_failure(path, errno));
    return content.str();
}

}  // namespace

std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string config_escape(std::string_view text) {
    std::string escaped = "\"";
    for (char c : text) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '"': escaped += "\\\""; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            default: escaped += c;
        }
    }
    return escaped + "\"";
}

const std::vector<std::string_view>& claude_credentials() {
    static const std::vector<std::string_view> names = {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN",
                                                        "ANTHROPIC_BASE_URL", "CLAUDE_CODE_USE_BEDROCK",
                                                        "CLAUDE_CODE_USE_VERTEX"};
    return names;
}

const std::vector<std::string_view>& codex_credentials() {
    static const std::vector<std::string_view> names = {"OPENAI_API_KEY", "CODEX_API_KEY", "CODEX_ACCESS_TOKEN",
                                                        "OPENAI_BASE_URL"};
    return names;
}

Result<bool> pass_levers() {
    auto root = env::state_home(platform::Environment::process());
    if (!root) return root.failure();
    const std::string path = *root + "/active.json";
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    auto content = read_whole_file(path);
    if (!content) return content.failure();
    try {
        const auto document = Json::parse(*content);
        if (!document.is_object()) return false;
        auto levers = document.find("passLevers");
        return levers != document.end() && levers->is_boolean() && levers->get<bool>();
    } catch (const Json::parse_error& error) {
        return fail(path + ": " + error.what());
    }
}

platform::EnvChanges pass_or_clear_credentials(const std::vector<std::string_view>& table, bool pass) {
    auto& environment = platform::Environment::process();
    platform::EnvChanges pairs;
    for (auto name : table) {
        auto value = pass ? environment.text(name) : std::nullopt;
        pairs.emplace_back(std::string(name), value.value_or(""));
    }
    return pairs;
}

Result<AgentLine> agent_command(const AgentRequest& request) {
    if (request.agent == "claude") {
        auto line = claude_line(request);
        if (!line) return line.failure();
        auto pass = pass_levers();
        if (!pass) return pass.failure();
        AgentLine agent{*line, pass_or_clear_credentials(claude_credentials(), *pass)};
        agent.env.emplace_back("CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD", "1");
        return agent;
    }
    if (request.agent == "codex") {
        auto line = codex_line(request);
        if (!line) return line.failure();
        auto pass = pass_levers();
        if (!pass) return pass.failure();
        auto home = env::home_join(platform::Environment::process(), {"codex"});
        if (!home) return home.failure();
        AgentLine agent{*line, pass_or_clear_credentials(codex_credentials(), *pass)};
        agent.env.emplace_back("CODEX_HOME", utf8_lossy(*home));
        return agent;
    }
    return fail("not an agent: " + request.agent);
}

}  // namespace varnok::host
