#include "host/agents/codex_config.hpp"

#include "host/env/name_checks.hpp"

#include <algorithm>

namespace varnok::host {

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

Result<std::vector<std::string>> mcp_env_overrides(const platform::EnvChanges& env) {
    auto sorted = env;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> overrides;
    for (const auto& [name, value] : sorted) {
        if (auto checked = env::check_env_name(name); !checked) return checked.failure();
        overrides.push_back("mcp_servers.varnok.env." + name + "=" + config_escape(value));
    }
    return overrides;
}

}  // namespace varnok::host
