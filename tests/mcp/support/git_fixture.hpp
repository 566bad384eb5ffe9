#pragma once
// A state root whose project has real git repositories and card worktrees under
// project/work/<card>/<repo>, as the app lays them out. Git runs here and in the
// server under test without the user's or the system's settings, so no setting
// can change the diff text.

#include "support/state_root.hpp"

#include <string>
#include <vector>

namespace varnok::mcp::testing {

// git -C <directory> <args...> with the fixed settings, answering its output;
// throws when git fails, unless any exit status will do.
std::string git_in(const std::string& directory, const std::vector<std::string>& args, bool any_status = false);

class GitStateRoot : public StateRoot {
public:
    // A repository <home>/repos/<name> on "main" with one commit of `files`
    // (path, text), each written before the commit.
    std::string add_repo(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files);

    // A worktree of the repository on a new branch <card>-<repo> from main.
    std::string add_worktree(const std::string& card, const std::string& repo);

    // Writes the files and commits everything in the worktree.
    void commit(const std::string& worktree, const std::vector<std::pair<std::string, std::string>>& files);

    // The session's variables with git's user and system settings turned off.
    EnvList session(const std::string& role, const std::string& task) const;
};

// The variables that keep git to the repository's own settings.
EnvList git_settings_off();

}  // namespace varnok::mcp::testing
