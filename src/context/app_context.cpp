#include "context/app_context.hpp"

#include "context/built_in.hpp"

namespace varnok::context {

AppContext app_context() {
    return AppContext{
        std::string(product_name),
        std::string(version),
        std::string(identifier),
        {WindowConfig{"main", "index.html", "varnok", 1280, 820, 720, 480}},
    };
}

std::vector<std::string> main_window_scope_patterns(const std::string& home_directory) {
    std::vector<std::string> patterns;
    if (home_directory.empty()) return patterns;
    for (const char* below_home : {"/.claude.json", "/.claude/settings.json", "/.codex/config.toml", "/.varnok",
                                   "/.varnok/**", "/.claude/projects/**"}) {
        patterns.push_back(home_directory + below_home);
    }
    return patterns;
}

}  // namespace varnok::context
