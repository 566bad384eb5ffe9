#pragma once
// The effective file-system scope of each window. The main window reaches the
// built-in patterns, the patterns of its grant for the command, and the
// directories granted at run time; the capture panel reaches only the cards'
// scratch folders below each state root. A path must be inside the scope both
// as written (normalised) and once its symbolic links are followed.

#include "base/result.hpp"
#include "context/permission_table.hpp"
#include "page_access/fs_scope.hpp"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::page_access {

class FsScopes {
public:
    FsScopes(const context::PermissionTable& table, const std::string& home_directory);

    // allow_dir: the directory and everything below it, for the main window;
    // `real` is where its links lead.
    void allow_directory(const std::string& directory, const std::string& real);
    // varnok_home: the whole state root for the main window, its scratch
    // folders for the panel.
    void allow_state_root(const std::string& root);

    // The path to act on (normalised, links followed) when `window` may use
    // it with `command`, else "forbidden path: <path>".
    Result<std::string> check(std::string_view window, std::string_view command, std::string_view path) const;

private:
    FsScope main_;
    FsScope panel_;
    std::vector<std::string> panel_below_root_;
    std::map<std::string, FsScope, std::less<>> main_grant_scopes_;  // by command
};

// "$HOME/x" -> "<home>/x"; other patterns unchanged.
std::string expand_home(const std::string& pattern, const std::string& home_directory);

}  // namespace varnok::page_access
