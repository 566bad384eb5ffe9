/*
 * Combines several scopes into one answer per window and command. The constructor fills them from
 * the permission table, later grants widen the main and panel scopes, and check() tests a path
 * twice, as written and with its links followed. The per-command scopes are not changed after
 * construction, so check() looks them up without a lock; the lists inside each scope have their
 * own.
 */
#include "page_access/fs_scopes.hpp"

#include "page_access/path_links.hpp"

namespace varnok::page_access {
namespace {

std::vector<std::string> expanded(const std::vector<std::string>& patterns, const std::string& home_directory) {
    std::vector<std::string> result;
    for (const auto& pattern : patterns) {
        // Without a home directory "$HOME" patterns would match from the file system's root.
        if (pattern.starts_with("$HOME") && home_directory.empty()) continue;
        result.push_back(expand_home(pattern, home_directory));
    }
    return result;
}

std::vector<std::string> below(const std::string& root, const std::vector<std::string>& relative_patterns) {
    std::vector<std::string> result;
    for (const auto& pattern : relative_patterns) result.push_back(root + "/" + pattern);
    return result;
}

// Removing or renaming a link acts on the link itself.
bool follows_last_link(std::string_view command) {
    return command != "plugin:fs|remove" && command != "plugin:fs|rename";
}

}  // namespace

std::string expand_home(const std::string& pattern, const std::string& home_directory) {
    if (!pattern.starts_with("$HOME")) return pattern;
    // "$HOME" is 5 characters long, so the rest keeps its leading slash: "$HOME/x" with "/home/u"
    // becomes "/home/u/x".
    return home_directory + pattern.substr(5);
}

FsScopes::FsScopes(const context::PermissionTable& table, const std::string& home_directory)
    : main_(expanded(table.fs_global_scope, home_directory)), panel_below_root_(table.panel_state_root_scope) {
    // Without a home directory the panel starts with no patterns and reaches nothing until a state
    // root is allowed.
    if (!home_directory.empty()) panel_.allow_patterns(below(home_directory + "/.varnok", panel_below_root_));
    for (const auto& grant : table.grants) {
        // The windows field is a set of bits; grants that leave out the main window are passed
        // over here.
        if (grant.fs_scope.empty() || (grant.windows & context::main_window) == 0) continue;
        // Several grants for one command add up in the same scope.
        main_grant_scopes_[grant.command].allow_patterns(expanded(grant.fs_scope, home_directory));
    }
}

void FsScopes::allow_directory(const std::string& directory, const std::string& real) {
    main_.allow_directory(directory, real);
}

void FsScopes::allow_state_root(const std::string& root) {
    main_.allow_directory(root);
    panel_.allow_patterns(below(root, panel_below_root_));
}

Result<std::string> FsScopes::check(std::string_view window, std::string_view command, std::string_view path) const {
    // A window with any other name gets no scope and is refused below.
    const FsScope* scope = window == "main" ? &main_ : window == "panel" ? &panel_ : nullptr;
    const FsScope* grant_scope = nullptr;
    if (window == "main") {
        auto found = main_grant_scopes_.find(command);
        if (found != main_grant_scopes_.end()) grant_scope = &found->second;
    }
    auto forbidden = [&] { return fail("forbidden path: " + std::string(path)); };
    auto normalized = normalize_absolute_path(path);
    if (!scope || !normalized) return forbidden();
    // Either scope is enough, and the choice is made separately for the written path and the real
    // one.
    if (!scope->allows(*normalized) && !(grant_scope && grant_scope->allows(*normalized))) return forbidden();
    // A link inside the scope must not lead outside it.
    std::string real = resolve_links(*normalized, follows_last_link(command));
    // When following links changed nothing, the first test already covers the result.
    if (real != *normalized && !scope->allows_real(real) && !(grant_scope && grant_scope->allows_real(real))) {
        return forbidden();
    }
    // Callers get the resolved path, the one that was checked, rather than the one they passed in.
    return real;
}

}  // namespace varnok::page_access
