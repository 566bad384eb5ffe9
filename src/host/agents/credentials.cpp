/*
 * Decides whether the agents may have the provider variables and builds the environment changes
 * that hand them over or blank them. The setting is read from disk on every call, so a change to
 * it counts from the next call on. The name tables and the yes or no meet only in
 * pass_or_clear_credentials, which takes both from its caller.
 */
#include "host/agents/credentials.hpp"

#include "base/json.hpp"
#include "base/os_error.hpp"
#include "host/env/state_layout.hpp"
#include "host/env/state_root.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace varnok::host {
namespace {

Result<std::string> read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail(os_failure(path, errno));
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) return fail(os_failure(path, errno));
    return content.str();
}

}  // namespace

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

Result<bool> credentials_reach_agents() {
    auto root = env::state_home(platform::Environment::process());
    if (!root) return root.failure();
    const std::string path = env::active_file(*root);
    struct stat status;
    // A failed stat counts as no consent, not as an error.
    if (stat(path.c_str(), &status) != 0) return false;
    auto content = read_whole_file(path);
    if (!content) return content.failure();
    try {
        const auto document = Json::parse(*content);
        if (!document.is_object()) return false;
        auto setting = document.find("passLevers");
        // The type is tested before get, which throws a type error on a non-boolean that the
        // handler below does not catch; "true" in quotes or 1 therefore gives false.
        return setting != document.end() && setting->is_boolean() && setting->get<bool>();
    } catch (const Json::parse_error& error) {
        return fail(path + ": " + error.what());
    }
}

platform::EnvChanges pass_or_clear_credentials(const std::vector<std::string_view>& table, bool pass) {
    auto& environment = platform::Environment::process();
    platform::EnvChanges pairs;
    for (auto name : table) {
        auto value = pass ? environment.text(name) : std::nullopt;
        // No name is skipped: one that is unset or not to be passed still gets a pair, with an
        // empty value, because leaving it out would say nothing about that variable.
        pairs.emplace_back(std::string(name), value.value_or(""));
    }
    return pairs;
}

}  // namespace varnok::host
