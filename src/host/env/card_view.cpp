/*
 * Turns a directory into the CardView the rest of the code works with. The path alone decides
 * whether it is a card's worktree; the project's JSON files then give repository and branch, git
 * gives the common folder, and a search of its worktrees entries gives the administrative one.
 * Views are cached by normalised path and reused while that folder still names the worktree. The
 * worktree's own content is not read at any step.
 */
#include "host/env/card_view.hpp"

#include "base/json.hpp"
#include "host/env/git_lines.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/state_layout.hpp"
#include "host/env/unattended_git.hpp"
#include "platform/environment.hpp"
#include "platform/files_beneath.hpp"
#include "platform/spawn/spawn.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>

#include <map>
#include <mutex>
#include <vector>

namespace varnok::env {
namespace {

// Boards and project files are ours and small; this only bounds a broken one.
constexpr std::size_t state_file_limit = 256u << 20;

// Empty parts are dropped, so "/a//b/" gives "a" and "b". "." and ".." stay as they are.
std::vector<std::string> path_parts(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

struct WorktreeParts {
    std::string project, card, repo;
};

// Nothing when the directory is not below a card's folder, projects/<project>/work/<card>/ (folders
// of the project's own, such as _project, _merge and _actions, are no card's). Below one, only a
// worktree itself, <card>/<repo>, has parts: git run anywhere else there would read what the agent wrote.
Result<std::optional<WorktreeParts>> card_worktree_parts(const std::string& root, const std::string& directory) {
    // The three outcomes must stay apart: nothing means an ordinary directory, parts mean a card's
    // worktree, and a failure means git must not run. With root "/s", "/s/projects/p/work/c/r" has
    // parts, "/s/projects/p/work/c" fails, and "/s/projects/p/work/_merge/r" gives nothing.
    const auto root_parts = path_parts(root);
    const auto parts = path_parts(directory);
    // Four parts below the root, up to the card's folder, are the fewest that concern a card; the
    // test also keeps below[0] to below[3] in range.
    if (parts.size() < root_parts.size() + 4) return std::optional<WorktreeParts>{};
    if (!std::equal(root_parts.begin(), root_parts.end(), parts.begin())) return std::optional<WorktreeParts>{};
    const auto below = parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size());
    if (below[0] != "projects" || below[2] != "work" || below[3].starts_with("_")) return std::optional<WorktreeParts>{};
    // The size is tested first because below[4] exists only with a fifth part. The "." test shuts
    // out ".." and hidden folders.
    const bool worktree = parts.size() == root_parts.size() + 5 && !below[4].starts_with("_") &&
                          !below[4].starts_with(".") && check_path_component("path component", below[1]) &&
                          check_path_component("path component", below[3]) &&
                          check_path_component("path component", below[4]);
    if (!worktree) return fail("git runs in a card's worktree itself, not in " + directory);
    return std::optional<WorktreeParts>{WorktreeParts{below[1], below[3], below[4]}};
}

Result<Json> read_state_json(const std::string& folder, const std::string& name) {
    auto handle = platform::open_folder(folder);
    if (!handle) return handle.failure();
    auto text = platform::read_beneath(handle->get(), name, state_file_limit);
    if (!text) return fail(folder + "/" + text.error());
    // Parsing with exceptions off gives a discarded value for broken text, which the next line
    // turns into an error.
    Json value = Json::parse(*text, nullptr, false);
    if (value.is_discarded()) return fail(folder + "/" + name + " is not JSON");
    return value;
}

// The first match wins when a value occurs twice. The pointer leads into `list`, which must
// outlive it.
const Json* member_named(const Json& list, const char* key, const std::string& value) {
    if (!list.is_array()) return nullptr;
    for (const auto& item : list) {
        if (item.is_object() && item.contains(key) && item[key] == value) return &item;
    }
    return nullptr;
}

// Takes null, so that what member_named() returns can be passed on unchecked; the text comes back
// as a copy.
std::optional<std::string> text_of(const Json* object, const char* key) {
    if (!object || !object->contains(key) || !(*object)[key].is_string()) return std::nullopt;
    return (*object)[key].get<std::string>();
}

// The common folder is asked for because the person's repository may itself be a linked worktree,
// whose own git folder has no worktrees/ list.
Result<std::string> common_dir_of(const std::string& repository) {
    auto finished = platform::run_to_end(unattended_git(platform::Environment::process(), repository,
                                                        {"rev-parse", "--path-format=absolute", "--git-common-dir"}));
    if (!finished) return fail("git: " + finished.error());
    if (finished->code != 0) return fail(repository + " is not a git repository: " + finished->stderr_text);
    return without_line_ends(finished->stdout_text);
}

// Falls back to the path as given when it cannot be resolved, so the comparison with the plain
// spelling still works.
std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The administrative folder whose gitdir names the worktree's .git. The worktree's own
// folder is the agent's, so its real path is built from its parent's, which is ours.
Result<std::string> admin_dir_of(const std::string& common_dir, const std::string& worktree) {
    const size_t slash = worktree.rfind('/');
    const std::string dot_git = worktree + "/.git";
    // If /s is a link to /mnt/s, git may have noted "/s/.../c/r/.git" or "/mnt/s/.../c/r/.git";
    // both are accepted. The last part is added unresolved, so a link put in its place cannot lead
    // to another worktree's entry.
    const std::string real_dot_git = real_path(worktree.substr(0, slash)) + worktree.substr(slash) + "/.git";
    const std::string folder = common_dir + "/worktrees";
    auto handle = platform::open_folder(folder);
    DIR* listing = handle ? opendir(folder.c_str()) : nullptr;
    if (!listing) return fail("git lists no worktree " + worktree);
    std::string found;
    while (const dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        auto gitdir = platform::read_beneath(handle->get(), name + "/gitdir", ref_file_limit);
        // An entry without a readable gitdir is passed over, so one broken worktree does not hide
        // the others.
        if (!gitdir) continue;
        const std::string named = without_line_ends(*gitdir);
        if (named == dot_git || named == real_dot_git) {
            found = folder + "/" + name;
            break;
        }
    }
    closedir(listing);
    if (found.empty()) return fail("git lists no worktree " + worktree);
    return found;
}

// Expects both paths normalised. The path is judged first, so an ordinary directory costs no file
// access and no git run.
Result<std::optional<CardView>> resolve_view(const std::string& state_root, const std::string& directory) {
    auto parts = card_worktree_parts(state_root, directory);
    if (!parts) return parts.failure();
    if (!*parts) return std::optional<CardView>{};
    const auto& [project, card, repo_name] = **parts;
    const std::string unknown = directory + " is a card's worktree that its project's files do not name";
    const std::string project_folder = project_directory(state_root, project);
    auto project_json = read_state_json(project_folder, "project.json");
    if (!project_json) return fail(unknown + ": " + project_json.error());
    auto board_json = read_state_json(project_folder, "board.json");
    if (!board_json) return fail(unknown + ": " + board_json.error());
    // A file of the wrong shape gives null here and ends in the same "no repository" or "no
    // branch" failure as a missing entry.
    const Json* repos = project_json->is_object() && project_json->contains("repos") ? &(*project_json)["repos"] : nullptr;
    const Json* tasks = board_json->is_object() && board_json->contains("tasks") ? &(*board_json)["tasks"] : nullptr;
    const auto repository = repos ? text_of(member_named(*repos, "name", repo_name), "path") : std::nullopt;
    const auto branch = tasks ? text_of(member_named(*tasks, "id", card), "branch") : std::nullopt;
    if (!repository) return fail(unknown + " (no repository " + repo_name + ")");
    if (!branch || branch->empty()) return fail(unknown + " (no branch of card " + card + ")");

    auto common = common_dir_of(*repository);
    if (!common) return common.failure();
    auto admin = admin_dir_of(*common, directory);
    if (!admin) return admin.failure();
    // The prefix added here is what branch_name() later cuts off, and what makes each use of the
    // branch a full ref name.
    return std::optional<CardView>{CardView{directory, project, card, repo_name, *repository, *common, *admin,
                                            "refs/heads/" + *branch}};
}

// A view stays right while its administrative folder still names the worktree.
bool still_names(const CardView& view) {
    // Compares only the end, such as "/r/.git", because the noted path may spell the parent
    // folders either of the two ways admin_dir_of() accepts.
    auto handle = platform::open_folder(view.admin_dir);
    if (!handle) return false;
    auto gitdir = platform::read_beneath(handle->get(), "gitdir", ref_file_limit);
    return gitdir && without_line_ends(*gitdir).ends_with(view.worktree.substr(view.worktree.rfind('/')) + "/.git");
}

// Works on the text alone, without the disk: spellings that differ in doubled or trailing slashes
// share one cache entry, and links are not followed.
std::string lexically_normal(const std::string& path) {
    std::string normal = "/";
    for (const auto& part : path_parts(path)) normal = join_path(normal, part);
    return normal;
}

}  // namespace

// The default limit suits one-line files such as HEAD; a caller that reads the index passes
// index_limit.
Result<std::string> read_admin_file(const CardView& view, std::string_view name, std::size_t limit) {
    auto admin = platform::open_folder(view.admin_dir);
    if (!admin) return admin.failure();
    return platform::read_beneath(admin->get(), name, limit);
}

// Also false when the administrative folder cannot be opened.
bool admin_has(const CardView& view, std::string_view name) {
    auto admin = platform::open_folder(view.admin_dir);
    return admin && platform::exists_beneath(admin->get(), name);
}

Result<std::optional<CardView>> find_card_view(const std::string& state_root, const std::string& directory) {
    static std::mutex guard;
    static std::map<std::string, CardView> known;
    // A relative path is not resolved against the current folder; it counts as no card's worktree.
    if (directory.empty() || directory.front() != '/') return std::optional<CardView>{};
    const std::string normal = lexically_normal(directory);
    {
        // The lock is let go before resolve_view(), which reads files and runs git. Two threads
        // may then resolve the same path, and the later result replaces the earlier. Callers get
        // copies, so a replaced entry cannot pull a view from under them.
        std::lock_guard lock(guard);
        auto cached = known.find(normal);
        if (cached != known.end() && still_names(cached->second)) return std::optional<CardView>{cached->second};
    }
    auto view = resolve_view(lexically_normal(state_root), normal);
    // Failures and "no card" answers are not kept, so a worktree that is registered later is found
    // at the next call.
    if (view && *view) {
        std::lock_guard lock(guard);
        known.insert_or_assign(normal, **view);
    }
    return view;
}

}  // namespace varnok::env
