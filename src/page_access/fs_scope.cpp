/*
 * Decides whether an absolute path lies in a set of granted directories and glob patterns. Paths
 * are first reduced to a normal form by text alone, then compared as written by allows() or, once
 * the caller has followed their links, by allows_real(). Grants and patterns are only ever added,
 * and one mutex guards both lists, so checks may run while another thread adds to them.
 */
#include "page_access/fs_scope.hpp"

#include "page_access/path_links.hpp"

#include <algorithm>

namespace varnok::page_access {
namespace {

// The character after the prefix must be a slash: "/a/b" contains "/a/b/c" but not "/a/bc". The
// root is handled apart because it already ends in that slash.
bool is_inside(std::string_view path, std::string_view directory) {
    if (directory == "/") return true;
    return path == directory ||
           (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
            path[directory.size()] == '/');
}

// The pattern with the links in its literal leading directories followed.
std::string real_pattern(const std::string& pattern) {
    const size_t wildcard = pattern.find_first_of("*?");
    if (wildcard == std::string::npos) return resolve_links(pattern, true);
    const size_t slash = pattern.rfind('/', wildcard);
    if (slash == std::string::npos || slash == 0) return pattern;
    return resolve_links(pattern.substr(0, slash), true) + pattern.substr(slash);
}

}  // namespace

std::optional<std::string> normalize_absolute_path(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> components;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto component = path.substr(start, end - start);
        if (component == "..") {
            // At the root ".." has nothing to drop and stays there, so "/../a" gives "/a".
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string normalized;
    for (auto component : components) {
        normalized += '/';
        normalized += component;
    }
    return normalized.empty() ? "/" : normalized;
}

bool glob_matches(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) return path.empty();
    if (pattern.substr(0, 2) == "**") {
        auto rest = pattern.substr(2);
        for (size_t skip = 0; skip <= path.size(); ++skip) {
            if (glob_matches(rest, path.substr(skip))) return true;
        }
        return false;
    }
    if (pattern.front() == '*') {
        auto rest = pattern.substr(1);
        for (size_t skip = 0; skip <= path.size(); ++skip) {
            if (glob_matches(rest, path.substr(skip))) return true;
            // The star may end just before a slash but not take it in: on "ab/c" the rest is tried
            // at "ab/c", "b/c" and "/c", then the search stops.
            if (skip < path.size() && path[skip] == '/') return false;
        }
        return false;
    }
    if (path.empty()) return false;
    if (pattern.front() == '?') return path.front() != '/' && glob_matches(pattern.substr(1), path.substr(1));
    return pattern.front() == path.front() && glob_matches(pattern.substr(1), path.substr(1));
}

FsScope::FsScope(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

void FsScope::allow_directory(const std::string& directory, const std::string& real) {
    std::lock_guard guard(lock_);
    // Grants are told apart by the directory as written; a repeated one keeps the real path
    // recorded first.
    auto same = [&](const Grant& grant) { return grant.directory == directory; };
    if (std::none_of(granted_directories_.begin(), granted_directories_.end(), same)) {
        granted_directories_.push_back(Grant{directory, real});
    }
}

void FsScope::allow_directory(const std::string& directory) {
    // The links are followed before the other overload takes the mutex, which is not recursive.
    allow_directory(directory, resolve_links(directory, true));
}

void FsScope::allow_patterns(const std::vector<std::string>& patterns) {
    std::lock_guard guard(lock_);
    for (const auto& pattern : patterns) {
        if (std::find(patterns_.begin(), patterns_.end(), pattern) == patterns_.end()) patterns_.push_back(pattern);
    }
}

bool FsScope::allows_real(const std::string& real_path) const {
    std::lock_guard guard(lock_);
    for (const auto& grant : granted_directories_) {
        if (is_inside(real_path, grant.directory) || is_inside(real_path, grant.real)) return true;
    }
    for (const auto& pattern : patterns_) {
        // The pattern's links are followed anew at each check, whereas a grant keeps the target it
        // had when it was made.
        if (glob_matches(pattern, real_path) || glob_matches(real_pattern(pattern), real_path)) return true;
    }
    return false;
}

bool FsScope::allows(std::string_view path) const {
    auto normalized = normalize_absolute_path(path);
    if (!normalized) return false;
    std::lock_guard guard(lock_);
    for (const auto& grant : granted_directories_) {
        if (is_inside(*normalized, grant.directory)) return true;
    }
    for (const auto& pattern : patterns_) {
        if (glob_matches(pattern, *normalized)) return true;
    }
    return false;
}

size_t FsScope::grant_count() const {
    std::lock_guard guard(lock_);
    return granted_directories_.size();
}

}  // namespace varnok::page_access
