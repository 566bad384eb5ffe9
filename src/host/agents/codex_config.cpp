/*
 * Builds the key=value strings that override Codex's configuration: the environment of one MCP
 * server, the provider's base URL and the sandbox's permission profile. Values are quoted before
 * they are joined to a key, so a quote or backslash inside one cannot end its string early.
 * Nothing is kept between calls; only the base URL is looked up in the process environment, while
 * the other builders work from their arguments alone.
 */
#include "host/agents/codex_config.hpp"

#include "host/env/name_checks.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace varnok::host {
namespace {

constexpr std::string_view card_profile = "varnok-card";

// A TOML basic string that holds any text: every control character escaped.
std::string toml_string(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below; the cast leaves UTF-8 text unescaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The filesystem table's entries in order, each path once with its last access.
std::vector<std::pair<std::string, std::string_view>> filesystem_entries(const SandboxGrants& grants) {
    std::vector<std::pair<std::string, std::string_view>> entries;
    auto set = [&](const std::string& path, std::string_view access) {
        // A path seen again keeps its first place and takes the new access, since a TOML table may
        // not define a key twice.
        auto known = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == path; });
        if (known == entries.end()) entries.emplace_back(path, access);
        else known->second = access;
    };
    set(grants.state_root, "read");
    for (const auto& path : grants.writable) set(path, "write");
    // Read-only paths come last so that they win: "/w" in both lists ends as one entry with
    // "read".
    for (const auto& path : grants.readonly) set(path, "read");
    return entries;
}

}  // namespace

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
        // The name stands unquoted in the dotted key, so it is checked first; one bad name
        // discards the overrides already built.
        if (auto checked = env::check_env_name(name); !checked) return checked.failure();
        overrides.push_back("mcp_servers.varnok.env." + name + "=" + config_escape(value));
    }
    return overrides;
}

std::optional<std::string> base_url_override(bool credentials_pass) {
    if (!credentials_pass) return std::nullopt;
    auto address = platform::Environment::process().non_empty_text("OPENAI_BASE_URL");
    if (!address) return std::nullopt;
    return "openai_base_url=" + toml_string(*address);
}

std::vector<std::string> sandbox_overrides(const SandboxGrants& grants) {
    const std::string profile = "permissions." + std::string(card_profile);
    std::string table = "{";
    for (const auto& [path, access] : filesystem_entries(grants)) {
        // Only the opening brace means no entry yet, so no comma: state root "/s" and writable
        // "/w" give {"/s" = "read", "/w" = "write"}.
        if (table.size() > 1) table += ", ";
        table += toml_string(path) + " = " + toml_string(access);
    }
    table += "}";
    return {"default_permissions=" + toml_string(card_profile), profile + ".extends=" + toml_string(":workspace"),
            profile + ".filesystem=" + table};
}

}  // namespace varnok::host
