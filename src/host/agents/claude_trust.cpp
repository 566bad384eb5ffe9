#include "host/agents/claude_trust.hpp"

#include "base/json.hpp"
#include "platform/files_beneath.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace varnok::host {
namespace {

constexpr std::string_view config_name = ".claude.json";
// Claude Code keeps its history of projects here; it grows, but not past this.
constexpr std::size_t config_limit = std::size_t{64} << 20;

// Claude Code names folders by their real paths.
std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool trusted(const Json& projects, const std::string& folder) {
    if (!projects.contains(folder)) return false;
    const Json& entry = projects[folder];
    return entry.is_object() && entry.value("hasTrustDialogAccepted", false) == true;
}

}  // namespace

Result<void> share_claude_trust(const std::string& home, const std::string& repository, const std::string& worktree) {
    // The person's own file, which a link may keep elsewhere (a dotfile manager's): the file it leads to.
    const std::string config = real_path(home + "/" + std::string(config_name));
    const std::string name = config.substr(config.rfind('/') + 1);
    auto folder = platform::open_folder(config.substr(0, config.rfind('/')));
    if (!folder || !platform::exists_beneath(folder->get(), name)) return {};
    auto text = platform::read_beneath(folder->get(), name, config_limit);
    if (!text) return fail("Claude Code's settings: " + text.error());
    Json settings = Json::parse(*text, nullptr, false);
    if (!settings.is_object() || !settings.contains("projects") || !settings["projects"].is_object()) return {};
    Json& projects = settings["projects"];
    const std::string shown_worktree = real_path(worktree);
    if (!trusted(projects, real_path(repository)) || trusted(projects, shown_worktree)) return {};
    if (!projects.contains(shown_worktree) || !projects[shown_worktree].is_object()) projects[shown_worktree] = Json::object();
    projects[shown_worktree]["hasTrustDialogAccepted"] = true;
    struct stat status {};
    const mode_t mode = fstatat(folder->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_mode & 0777 : 0600;
    return platform::replace_beneath(folder->get(), name, settings.dump(2), mode);
}

}  // namespace varnok::host
