#include "host/env/card_git.hpp"

#include "host/env/card_store.hpp"
#include "host/env/card_sync.hpp"
#include "host/env/card_view.hpp"
#include "host/env/git_lines.hpp"
#include "host/env/git_words.hpp"
#include "host/env/nested_repositories.hpp"
#include "host/env/view_git.hpp"
#include "platform/file_status.hpp"
#include "platform/files_beneath.hpp"


#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace varnok::env {
namespace {

// What git is asked, without the options before the subcommand.
struct Command {
    std::string subcommand;
    std::vector<std::string> rest;
};

Command command_of(const std::vector<std::string>& args) {
    auto first = subcommand_at(args);
    if (first == args.end()) return {};
    return {*first, {first + 1, args.end()}};
}

bool has(const Command& command, std::string_view option) {
    return std::find(command.rest.begin(), command.rest.end(), option) != command.rest.end();
}

// Subcommands that only read; every other one may change the branch, the index or the files.
constexpr std::array<std::string_view, 15> reading = {
    "status",    "diff",       "show",       "log",          "ls-tree",      "cat-file",     "ls-files", "rev-list",
    "rev-parse", "merge-base", "merge-tree", "check-ignore", "for-each-ref", "symbolic-ref", "config",
};

bool only_reads(const Command& command) {
    return std::find(reading.begin(), reading.end(), command.subcommand) != reading.end() &&
           !(command.subcommand == "symbolic-ref" && command.rest.size() > 1);
}

// Finishing an operation of ours (a rebase's or a merge's --abort, --continue, --skip).
bool finishes_operation(const Command& command) {
    return (command.subcommand == "rebase" || command.subcommand == "merge") &&
           (has(command, "--abort") || has(command, "--continue") || has(command, "--skip") || has(command, "--quit"));
}

// What the worktree's own state in the person's repository says against the command.
std::optional<std::string> admin_claim(const CardView& view, const Command& command) {
    const std::string where = "The worktree " + view.worktree;
    const bool rebasing = admin_has(view, "rebase-merge") || admin_has(view, "rebase-apply");
    if (command.subcommand == "rebase" && finishes_operation(command)) {
        auto head_name = read_admin_file(view, "rebase-merge/head-name");
        if (!head_name) head_name = read_admin_file(view, "rebase-apply/head-name");
        if (!rebasing || !head_name) return where + " has no rebase in progress";
        if (first_line(*head_name) != view.branch) {
            return where + " has a rebase of \"" + first_line(*head_name).substr(0, 200) +
                   "\" in progress, not of the card's branch, and Varnok did not begin it";
        }
        return std::nullopt;
    }
    if (finishes_operation(command)) return std::nullopt;
    if (rebasing) return where + " has a rebase in progress that Varnok did not begin";
    if (admin_has(view, "MERGE_HEAD")) return where + " has a merge in progress that Varnok did not begin";
    auto head = read_admin_file(view, "HEAD");
    if (!head) return where + " has no HEAD that can be read: " + head.error();
    if (first_line(*head) != "ref: " + view.branch && command.subcommand != "switch" && command.subcommand != "checkout") {
        return where + " has HEAD at \"" + first_line(*head).substr(0, 200) + "\", not the card's branch";
    }
    return std::nullopt;
}

// A command of ours that is refused before git runs, saying why.
Failure not_run(const std::string& why, const std::string& subcommand) {
    return fail(why + ", so git " + subcommand + " was not run.");
}

Result<platform::Finished> run(platform::SpawnOptions options, size_t stdout_limit = 0) {
    options.stdout_limit = stdout_limit;
    auto finished = platform::run_to_end(std::move(options));
    if (!finished) return fail("git: " + finished.error());
    return finished;
}

// After a command of ours moved the card's branch or the index, the card's repository follows.
Result<void> give_back(const CardView& view) {
    auto head = read_admin_file(view, "HEAD");
    if (!head || first_line(*head) != "ref: " + view.branch) return {};
    auto tip = run(view_git(view, {"rev-parse", "--verify", "--quiet", "HEAD^{commit}"}));
    if (!tip) return tip.failure();
    if (tip->code != 0) return {};
    auto index = read_admin_file(view, "index", index_limit);
    if (!index) return index.failure();
    const std::string commit = first_line(tip->stdout_text);
    if (auto written = write_store_tip(view, commit, *index); !written) return written;
    note_agreed_tip(view, commit);
    return {};
}

// The paths of the nested repositories the view's index records.
Result<std::vector<std::string>> gitlinks_in_view(const CardView& view, const platform::EnvChanges& changes = {}) {
    auto staged = run(view_git(view, {"ls-files", "--stage", "-z"}, changes));
    if (!staged) return staged.failure();
    if (staged->code != 0) return fail("git ls-files in " + view.worktree + ": " + staged->stderr_text);
    return gitlink_paths(staged->stdout_text);
}

// An `add` with the nested repositories of the index it adds to left out of its paths.
Result<std::vector<std::string>> add_in_view(const CardView& view, const std::vector<std::string>& args,
                                             const platform::EnvChanges& changes) {
    auto gitlinks = gitlinks_in_view(view, changes);
    if (!gitlinks) return gitlinks.failure();
    auto leaving = add_leaving_out(args, *gitlinks);
    if (!leaving) {
        return not_run("The worktree " + view.worktree + " holds nested repositories, which git add would look into, and " +
                           leaving.error(),
                       "add");
    }
    return leaving;
}

// A commit of the index as it stands with a message, and nothing else: no paths, no -a, no --amend.
bool commits_the_index(const Command& command) {
    if (command.subcommand != "commit" || command.rest.empty()) return false;
    for (size_t i = 0; i < command.rest.size(); ++i) {
        const std::string& arg = command.rest[i];
        if (arg == "-m" || arg == "--message") {
            if (++i == command.rest.size()) return false;
        } else if (!arg.starts_with("--message=") && !(arg.starts_with("-m") && arg.size() > 2)) {
            return false;
        }
    }
    return true;
}

// Such a commit with nothing staged would print what the worktree holds, looking into its nested
// repositories as status does without being told not to; it is not run. Read from the index alone.
std::optional<std::string> nothing_to_commit(const CardView& view, const Command& command,
                                             const platform::EnvChanges& changes) {
    if (!commits_the_index(command)) return std::nullopt;
    auto staged = run(view_git(view, {"diff-index", "--cached", "--quiet", "HEAD", "--"}, changes));
    if (!staged || staged->code != 0) return std::nullopt;
    return "The worktree " + view.worktree + " has nothing staged to commit";
}

Result<platform::Finished> run_in_view(const CardView& view, const std::vector<std::string>& args,
                                       const platform::EnvChanges& changes, size_t stdout_limit) {
    const Command command = command_of(args);
    const bool sealed = is_sealed(view);
    // A throw-away index (GIT_INDEX_FILE) leaves the card's state alone.
    const bool own_index = std::any_of(changes.begin(), changes.end(), [](const auto& change) { return change.first == "GIT_INDEX_FILE"; });
    const bool acts = !only_reads(command) && !own_index;
    if (sealed) {
        if (auto brought = bring_card_commits(view); !brought) return brought.failure();
    }
    if (acts) {
        if (auto claim = sealed && !finishes_operation(command) ? store_claim(view) : std::nullopt) {
            return not_run(*claim, command.subcommand);
        }
        if (auto claim = admin_claim(view, command)) return not_run(*claim, command.subcommand);
    }
    if (auto nothing = nothing_to_commit(view, command, changes)) return not_run(*nothing, command.subcommand);
    auto given_args = command.subcommand == "add" ? add_in_view(view, args, changes) : Result<std::vector<std::string>>(args);
    if (!given_args) return given_args.failure();
    auto finished = run(view_git(view, *given_args, changes), stdout_limit);
    if (finished && acts && sealed) {
        if (auto given = give_back(view); !given) return given.failure();
    }
    return finished;
}

// The card worktree a `git worktree remove|move <path>` names, when it names one.
std::optional<CardView> worktree_command_target(const std::string& root, const Command& command) {
    if (command.subcommand != "worktree" || command.rest.empty()) return std::nullopt;
    const std::string& verb = command.rest.front();
    if (verb != "remove" && verb != "move") return std::nullopt;
    auto path = std::find_if(command.rest.begin() + 1, command.rest.end(),
                             [](const std::string& arg) { return !arg.starts_with("-"); });
    if (path == command.rest.end()) return std::nullopt;
    auto view = find_card_view(root, *path);
    return view && *view ? std::optional<CardView>(**view) : std::nullopt;
}

// The removal of a card's worktree, done here rather than by git, which refuses a worktree that
// holds a nested repository (an agent could stall a card's Done that way) and would read the
// worktree's .git: what the card committed is brought over first (commits that cannot be taken are
// not kept from the removal), the folder is removed without following a link, and git forgets it.
Result<platform::Finished> remove_card_worktree(const CardView& view, const std::string& directory) {
    if (is_sealed(view)) (void)bring_card_commits(view);
    const size_t slash = view.worktree.rfind('/');
    auto parent = platform::open_folder(view.worktree.substr(0, slash));
    if (!parent) return parent.failure();
    if (auto removed = platform::remove_below(parent->get(), view.worktree.substr(slash + 1), view.worktree); !removed) {
        return removed.failure();
    }
    (void)run(unattended_git(platform::Environment::process(), view.repository, {"update-ref", "-d", card_ref(view)}));
    return run(unattended_git(platform::Environment::process(), directory, {"worktree", "prune"}));
}

// What an unforced removal asks first, as git's own does: nothing in the worktree that is not
// committed, and no nested repository, whose own commits would go with it. Asked through the view:
// git's own runs a status in the worktree that opens the nested repository at each gitlink with that
// repository's own configuration (its core.fsmonitor runs), and its refusal of nested repositories,
// checked just before, an agent can time its way past. Ours looks for them after the status.
Result<void> check_nothing_to_lose(const CardView& view) {
    auto status = run_in_view(view, {"status", "--porcelain"}, {}, 0);
    if (!status) return status.failure();
    if (status->code != 0) return fail("git status in " + view.worktree + ": " + status->stderr_text);
    if (!status->stdout_text.empty()) {
        return not_run("The worktree " + view.worktree + " has changes or untracked files that are not committed",
                       "worktree remove");
    }
    auto gitlinks = gitlinks_in_view(view);
    if (!gitlinks) return gitlinks.failure();
    auto worktree = platform::open_folder(view.worktree);
    if (!worktree) return worktree.failure();
    for (const auto& path : *gitlinks) {
        if (platform::exists_beneath(worktree->get(), path + "/.git")) {
            return not_run("The worktree " + view.worktree + " holds the nested repository " + path +
                               ", whose own commits would go with it",
                           "worktree remove");
        }
    }
    return {};
}

// git's --force, in either spelling.
bool forced(const Command& command) { return has(command, "--force") || has(command, "-f"); }

// git's own worktree commands read the worktree's .git as git's pointer file. The removal of an
// unlocked card worktree is ours, forced or not; for any other command, git's pointer file is put
// back first, after taking over what the card's repository holds.
std::optional<Result<platform::Finished>> card_worktree_command(const std::string& root, const std::string& directory,
                                                                const Command& command) {
    auto view = worktree_command_target(root, command);
    if (!view) return std::nullopt;
    if (command.rest.front() == "remove" && !admin_has(*view, "locked")) {
        if (!forced(command)) {
            auto clean = check_nothing_to_lose(*view);
            if (!clean) return Result<platform::Finished>(clean.failure());
        }
        return remove_card_worktree(*view, directory);
    }
    if (!is_sealed(*view)) return std::nullopt;
    if (auto brought = bring_card_commits(*view); !brought) return Result<platform::Finished>(brought.failure());
    if (auto unsealed = unseal_worktree(*view); !unsealed) return Result<platform::Finished>(unsealed.failure());
    return std::nullopt;
}

}  // namespace

Result<platform::Finished> run_git_at(const std::string& state_root, const std::string& directory,
                                      const std::vector<std::string>& args, const platform::EnvChanges& changes,
                                      size_t stdout_limit) {
    // A folder that is not there holds nothing anyone wrote: git answers for it as it does anywhere.
    if (!platform::is_directory(directory)) {
        return run(unattended_git(platform::Environment::process(), directory, args, changes), stdout_limit);
    }
    auto view = find_card_view(state_root, directory);
    if (!view) return view.failure();
    if (*view) return run_in_view(**view, args, changes, stdout_limit);
    if (auto handled = card_worktree_command(state_root, directory, command_of(args))) return std::move(*handled);
    return run(unattended_git(platform::Environment::process(), directory, args, changes), stdout_limit);
}

Result<platform::Finished> run_git_on_copy(const std::string& state_root, const std::string& directory,
                                           const std::string& copy, const std::vector<std::string>& args,
                                           const platform::EnvChanges& changes, size_t stdout_limit) {
    auto view = find_card_view(state_root, directory);
    if (!view) return view.failure();
    if (*view) {
        CardView on_copy = **view;
        on_copy.worktree = copy;
        return run(view_git(on_copy, args, changes), stdout_limit);
    }
    const auto& environment = platform::Environment::process();
    auto git_dir = run(unattended_git(environment, directory, {"rev-parse", "--absolute-git-dir"}));
    if (!git_dir || git_dir->code != 0) return git_dir;  // no repository there: git's own answer
    platform::EnvChanges on_copy = changes;
    on_copy.emplace_back("GIT_DIR", first_line(git_dir->stdout_text));
    on_copy.emplace_back("GIT_WORK_TREE", copy);
    return run(unattended_git(environment, copy, args, on_copy), stdout_limit);
}

Result<void> bring_worktree_commits(const std::string& state_root, const std::string& directory) {
    auto view = find_card_view(state_root, directory);
    if (!view) return view.failure();
    if (!*view || !is_sealed(**view)) return {};
    return bring_card_commits(**view);
}

Result<std::string> worktree_tree(const std::string& state_root, const std::string& directory) {
    auto view = find_card_view(state_root, directory);
    if (!view) return view.failure();
    if (!*view) return fail(directory + " is not a card's worktree");
    static std::atomic<unsigned> counter = 0;
    // In the administrative folder, which is ours: no agent can put anything in the index's place.
    // The index starts as the worktree's own (what git knows of unchanged files saves reading
    // them); the files git reads go to an object folder of its own, thrown away with it, stored
    // uncompressed: only the tree's name is wanted.
    const std::string scratch = "tree-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    auto admin = platform::open_folder((*view)->admin_dir);
    if (!admin) return admin.failure();
    auto index = read_admin_file(**view, "index", index_limit);
    if (!index) return index.failure();
    Result<void> prepared = platform::make_folders_beneath(admin->get(), scratch + "/objects");
    if (prepared) prepared = platform::replace_beneath(admin->get(), scratch + "/index", *index);
    Result<std::string> tree = prepared ? Result<std::string>(std::string()) : prepared.failure();
    const std::string at = (*view)->admin_dir + "/" + scratch;
    const platform::EnvChanges own_store = {
        {"GIT_INDEX_FILE", at + "/index"},
        {"GIT_OBJECT_DIRECTORY", at + "/objects"},
        {"GIT_ALTERNATE_OBJECT_DIRECTORIES", (*view)->common_dir + "/objects"},
        {"GIT_CONFIG_COUNT", "1"},
        {"GIT_CONFIG_KEY_0", "core.looseCompression"},
        {"GIT_CONFIG_VALUE_0", "0"},
    };
    for (const std::vector<std::string>& args : {std::vector<std::string>{"add", "-A"}, {"write-tree"}}) {
        if (!tree) break;
        auto step = run_in_view(**view, args, own_store, 0);
        if (!step) tree = step.failure();
        else if (step->code != 0) tree = fail("git " + args.front() + " in " + directory + ": " + step->stderr_text);
        else tree = first_line(step->stdout_text);
    }
    (void)platform::remove_beneath(admin->get(), scratch);
    return tree;
}

Result<void> seal_card_worktree(const std::string& state_root, const std::string& directory) {
    auto view = find_card_view(state_root, directory);
    if (!view) return view.failure();
    if (!*view) return fail(directory + " is not a card's worktree");
    return seal_worktree(**view);
}

}  // namespace varnok::env
