/*
 * Turns the text of a repository path into a tidy absolute one. The text is trimmed, its home
 * prefix expanded and its components tidied; a result that is still relative is then joined to the
 * working directory and tidied again. The overload with one argument takes the home and the
 * directory from the running process. No step looks at the file system for the path, so links and
 * ".." are not resolved.
 */
#include "mcp/tools/repo_path.hpp"

#include "base/utf8.hpp"
#include "host/env/state_root.hpp"
#include "mcp/text/unicode_text.hpp"
#include "platform/environment.hpp"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace varnok::mcp {
namespace {

// One separator between components, "." dropped except as the first component
// of a relative path, no trailing separator; ".." stays.
std::string tidy_components(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> components;
    size_t start = 0;
    // The bound includes size() so that an empty last component ends the loop; "a//b/./c/" gives
    // "a/b/c".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        const bool leading_dot = component == "." && !absolute && components.empty();
        if (!component.empty() && (component != "." || leading_dot)) components.push_back(component);
        start = end + 1;
    }
    std::string tidy = absolute ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) tidy += '/';
        tidy += components[i];
    }
    return tidy;
}

std::string expand_home(std::string_view path, const std::optional<std::string>& home) {
    if (!home) return std::string(path);
    if (path == "~") return *home;
    // The slash stays in the remainder: "~/x" with home "/home/u" gives "/home/u/x". Another
    // user's "~name" matches neither form and stays a relative name.
    if (path.starts_with("~/")) return *home + std::string(path.substr(1));
    return std::string(path);
}

std::string current_directory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer is too short, so it doubles and tries again; another error, such
        // as a deleted directory, gives the root.
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

std::string resolve_repo_path(std::string_view text, const std::optional<std::string>& home,
                              const std::string& working_directory) {
    std::string path = tidy_components(expand_home(trim_white_space(text), home));
    // The second tidying drops a leading "." that the first one kept: "./a" in "/w" becomes
    // "/w/./a", then "/w/a".
    if (!path.empty() && path.front() != '/') path = tidy_components(working_directory + "/" + path);
    return utf8_lossy(path);
}

std::string resolve_repo_path(std::string_view text) {
    auto home = env::user_home(platform::Environment::process());
    return resolve_repo_path(text, home ? std::optional<std::string>(*home) : std::nullopt, current_directory());
}

}  // namespace varnok::mcp
