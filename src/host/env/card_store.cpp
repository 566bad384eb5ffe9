/*
 * Replaces the `.git` of a card's worktree, git's one-line pointer file, with a repository written
 * file by file, and can put the pointer back. Both changes build the replacement under a second
 * name in the worktree, exchange it with `.git`, then remove what came out, so `.git` names either
 * the old or the finished new one. Whether `.git` is a folder is the only record of the sealed
 * state. The other functions read or move that repository's branch tip as plain files; git itself
 * is started only in the person's repository.
 */
#include "host/env/card_store.hpp"

#include "host/env/git_lines.hpp"
#include "host/env/unattended_git.hpp"
#include "platform/environment.hpp"
#include "platform/files_beneath.hpp"
#include "platform/spawn/spawn.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cctype>

namespace varnok::env {
namespace {

constexpr std::string_view store = ".git";
// Where the next repository is put together, and the one it replaces is left, before removal.
constexpr std::string_view store_being_made = ".git.varnok-new";
constexpr std::string_view store_being_dropped = ".git.varnok-old";
// 256u << 20 is 268,435,456 bytes, the most store_tip() asks for when it looks for the branch
// among the packed refs.
constexpr std::size_t packed_refs_limit = 256u << 20;

// The result is relative to the worktree's descriptor: "HEAD" gives ".git/HEAD", and a full branch
// name gives the path of its loose ref.
std::string at_store(std::string_view name) { return std::string(store) + "/" + std::string(name); }

// Cuts the 11 characters of "refs/heads/", so "refs/heads/fix/a" gives "fix/a". The view's branch
// must carry that prefix, which resolve_view() puts there; a string shorter than the prefix would
// make substr() throw.
std::string branch_name(const CardView& view) { return view.branch.substr(std::string_view("refs/heads/").size()); }

// Full SHA-1 (40) or SHA-256 (64) ids in lowercase, as git prints them. Callers compare ids as
// text, so an uppercase or shortened id must not pass as one.
bool is_commit_id(std::string_view text) {
    return (text.size() == 40 || text.size() == 64) &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c)); });
}

// Runs git in the person's repository and keeps the first line of its output. A non-zero exit is a
// failure here, which store_config() takes as "not set".
Result<std::string> git_answer(const CardView& view, const std::vector<std::string>& args) {
    auto finished = platform::run_to_end(unattended_git(platform::Environment::process(), view.repository, args));
    if (!finished) return fail("git: " + finished.error());
    if (finished->code != 0) return fail("git " + args.front() + " in " + view.repository + ": " + finished->stderr_text);
    return first_line(finished->stdout_text);
}

// A value as git's configuration files quote it.
std::string config_value(std::string_view value) {
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '\\' || c == '"') quoted += '\\';
        // A raw line break would end the setting and let the rest be read as a line of its own, so
        // it is written as backslash and n.
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The new repository's configuration: git's defaults, the repository's object format,
// and the person's identity as the person's repository gives it (it may be set there only).
std::string store_config(const CardView& view) {
    auto format = git_answer(view, {"rev-parse", "--show-object-format"});
    // An unanswered question counts as SHA-1. The format has to match the person's repository,
    // whose objects are borrowed; git honours the objectformat extension only with repository
    // version 1, so the two settings change together.
    const bool sha256 = format && *format == "sha256";
    std::string config = "[core]\n\trepositoryformatversion = " + std::string(sha256 ? "1" : "0") +
                         "\n\tfilemode = true\n\tbare = false\n\tlogallrefupdates = true\n";
    if (sha256) config += "[extensions]\n\tobjectformat = sha256\n";
    std::string user;
    for (const char* key : {"name", "email"}) {
        auto value = git_answer(view, {"config", std::string("user.") + key});
        // Each key stands alone: a person with a name but no email gets a [user] section with just
        // the name.
        if (value && !value->empty()) user += "\t" + std::string(key) + " = " + config_value(*value) + "\n";
    }
    if (!user.empty()) config += "[user]\n" + user;
    return config;
}

// The person's branches, remote branches and tags as they are now, as a packed-refs file: the
// agent can compare its work with main and the like. Their objects are the borrowed ones; the
// card's own branch is left to its loose ref.
std::string person_refs(const CardView& view) {
    auto finished = platform::run_to_end(unattended_git(platform::Environment::process(), view.repository,
                                                        {"for-each-ref", "--format=%(objectname) %(refname)",
                                                         "refs/heads", "refs/remotes", "refs/tags"}));
    // A failed listing gives an empty file and does not stop the sealing: the card's branch has
    // its own loose ref, and only the comparison with other branches is lost.
    if (!finished || finished->code != 0) return "";
    std::string packed;
    size_t start = 0;
    const std::string& listed = finished->stdout_text;
    while (start < listed.size()) {
        // Without a final line break, find() gives npos and min() turns it into the size, so the
        // last line is still taken and start then passes the end.
        const size_t end = std::min(listed.find('\n', start), listed.size());
        const std::string line = listed.substr(start, end - start);
        // The leading space makes the whole ref name match: for refs/heads/a, a ref such as
        // refs/remotes/x/refs/heads/a stays in the list.
        if (!line.empty() && !line.ends_with(" " + view.branch)) packed += line + "\n";
        start = end + 1;
    }
    return packed;
}

// Fills the folder named by store_being_made, which the caller has emptied. A failure midway
// leaves it half written and `.git` untouched; the next seal_worktree() clears it first. `tip`
// must be a commit of the person's repository, because no object is copied.
Result<void> write_new_store(int worktree, const CardView& view, const std::string& tip, const std::string& index) {
    const std::string name = branch_name(view);
    const std::string base(store_being_made);
    // Branch "fix/a/b" gives "/fix/a", so refs/heads/fix/a is made before the ref file "b"; a name
    // without a slash needs no folder of its own.
    const std::string ref_folder = name.find('/') == std::string::npos ? "" : "/" + name.substr(0, name.rfind('/'));
    for (const std::string& folder : {base + "/objects/info", base + "/objects/pack", base + "/refs/heads" + ref_folder,
                                     base + "/refs/tags", base + "/info"}) {
        if (auto made = platform::make_folders_beneath(worktree, folder); !made) return made;
    }
    // Carries over the ignore rules the person keeps outside the tracked files, up to 4096 * 64 =
    // 262,144 bytes, so that the agent's git does not show those files as untracked. If they
    // cannot be read, the file is left empty.
    auto exclude = [&]() -> std::string {
        auto common = platform::open_folder(view.common_dir);
        auto text = common ? platform::read_beneath(common->get(), "info/exclude", ref_file_limit * 64) : common.failure();
        return text ? *text : "";
    }();
    // The order of these files is free, since git does not look here until the folder is called
    // `.git`. The alternates path is absolute because common_dir is, so it holds under either
    // name. The index is the worktree's own, byte for byte, which keeps what was staged.
    const std::array<std::pair<std::string, std::string>, 7> files = {{
        {base + "/packed-refs", person_refs(view)},
        {base + "/HEAD", "ref: " + view.branch + "\n"},
        {base + "/config", store_config(view)},
        {base + "/objects/info/alternates", view.common_dir + "/objects\n"},
        {base + "/refs/heads/" + name, tip + "\n"},
        {base + "/index", index},
        {base + "/info/exclude", exclude},
    }};
    for (const auto& [path, bytes] : files) {
        if (auto written = platform::replace_beneath(worktree, path, bytes); !written) return written;
    }
    return {};
}

Result<platform::UniqueFd> worktree_folder(const CardView& view) { return platform::open_folder(view.worktree); }

}  // namespace

// A worktree that cannot be opened counts as not sealed, so unseal_worktree() has nothing to do
// for it.
bool is_sealed(const CardView& view) {
    auto worktree = worktree_folder(view);
    if (!worktree) return false;
    // O_DIRECTORY makes the open fail on git's pointer file, which is a regular file; O_PATH asks
    // for no right to read the folder.
    auto dot_git = platform::open_below(worktree->get(), std::string(store), O_PATH | O_DIRECTORY, std::string(store));
    return dot_git.ok();
}

// Reads HEAD, tip and index before it touches the worktree, so a refusal at any of them leaves the
// worktree as it was.
Result<void> seal_worktree(const CardView& view) {
    // Sealing again would replace the agent's repository, along with commits that may not have
    // been brought over yet.
    if (is_sealed(view)) return {};
    auto head = read_admin_file(view, "HEAD");
    if (!head) return head.failure();
    if (first_line(*head) != "ref: " + view.branch) {
        return fail("The worktree " + view.worktree + " has HEAD at \"" + first_line(*head) + "\", not the card's branch " +
                    branch_name(view) + ", so its agent was not started.");
    }
    // Asks the person's repository, not the worktree. A branch that does not exist, or does not
    // lead to a commit, ends the sealing here.
    auto tip = git_answer(view, {"rev-parse", "--verify", "--quiet", "--end-of-options", view.branch + "^{commit}"});
    if (!tip) return tip.failure();
    auto index = read_admin_file(view, "index", index_limit);
    if (!index) return index.failure();
    auto worktree = worktree_folder(view);
    if (!worktree) return worktree.failure();
    // An earlier attempt that was cut short may have left its folder; its files must not mix with
    // the new ones.
    if (auto cleared = platform::remove_beneath(worktree->get(), store_being_made); !cleared) return cleared;
    if (auto made = write_new_store(worktree->get(), view, *tip, *index); !made) return made;
    // After the exchange the old pointer file lies under store_being_made, which is why the last
    // step removes that name.
    if (auto swapped = platform::exchange_beneath(worktree->get(), store, store_being_made); !swapped) return swapped;
    return platform::remove_beneath(worktree->get(), store_being_made);
}

// Commits and staged changes that exist only in the card's repository go with it, so a caller that
// wants the commits runs bring_card_commits() first.
Result<void> unseal_worktree(const CardView& view) {
    if (!is_sealed(view)) return {};
    auto worktree = worktree_folder(view);
    if (!worktree) return worktree.failure();
    if (auto cleared = platform::remove_beneath(worktree->get(), store_being_dropped); !cleared) return cleared;
    // The same single line git writes for a linked worktree: "gitdir: " and the administrative
    // folder.
    if (auto written = platform::replace_beneath(worktree->get(), store_being_dropped, "gitdir: " + view.admin_dir + "\n");
        !written) {
        return written;
    }
    if (auto swapped = platform::exchange_beneath(worktree->get(), store, store_being_dropped); !swapped) return swapped;
    return platform::remove_beneath(worktree->get(), store_being_dropped);
}

// Looks where git looks, in git's order: the loose ref first, then packed-refs, since a loose ref
// overrides a packed one.
Result<std::optional<std::string>> store_tip(const CardView& view) {
    auto worktree = worktree_folder(view);
    if (!worktree) return worktree.failure();
    const std::string shown = "the card's branch in " + view.worktree;
    auto loose = platform::read_beneath(worktree->get(), at_store(view.branch), ref_file_limit);
    if (loose) {
        const std::string id = first_line(*loose);
        // The file is the agent's to write: a symbolic "ref: ..." or any other text is an error,
        // and at most 80 characters of it reach the message.
        if (!is_commit_id(id)) return fail(shown + " is \"" + id.substr(0, 80) + "\", not a commit id");
        return std::optional<std::string>{id};
    }
    // A loose ref that exists but cannot be read is an error; going on to packed-refs could return
    // an older tip.
    if (platform::exists_beneath(worktree->get(), at_store(view.branch))) return loose.failure();
    auto packed = platform::read_beneath(worktree->get(), at_store("packed-refs"), packed_refs_limit);
    if (!packed) return std::optional<std::string>{};
    const std::string suffix = " " + view.branch;
    size_t start = 0;
    while (start < packed->size()) {
        const size_t end = std::min(packed->find('\n', start), packed->size());
        const std::string_view line(packed->data() + start, end - start);
        // With suffix " refs/heads/a" (13 characters) a SHA-1 line has 53, which leaves 40 for the
        // id. Header lines and peeled "^" lines fail one of the two tests.
        if (line.ends_with(suffix) && is_commit_id(line.substr(0, line.size() - suffix.size()))) {
            return std::optional<std::string>{std::string(line.substr(0, line.size() - suffix.size()))};
        }
        start = end + 1;
    }
    return std::optional<std::string>{};
}

// Answers with the reason to stop as text, and counts a worktree or HEAD that cannot be read as a
// reason too, so that doubt never lets an action through.
std::optional<std::string> store_claim(const CardView& view) {
    auto worktree = worktree_folder(view);
    if (!worktree) return "The card's worktree " + view.worktree + " cannot be opened: " + worktree.error();
    const std::string where = "The card's repository in " + view.worktree;
    auto head = platform::read_beneath(worktree->get(), at_store("HEAD"), ref_file_limit);
    if (!head) return where + " has no HEAD that can be read: " + head.error();
    // The text must match exactly, so a detached HEAD, which holds a commit id, is refused like
    // another branch.
    if (first_line(*head) != "ref: " + view.branch) {
        return where + " has HEAD at \"" + first_line(*head).substr(0, 200) + "\", not the card's branch " + branch_name(view);
    }
    // Names git keeps in its folder while an operation runs. Only their presence counts, their
    // content is not read; the first one found is reported.
    const std::array<std::pair<std::string_view, std::string_view>, 5> operations = {{
        {"rebase-merge", "a rebase"},
        {"rebase-apply", "a rebase"},
        {"MERGE_HEAD", "a merge"},
        {"CHERRY_PICK_HEAD", "a cherry-pick"},
        {"REVERT_HEAD", "a revert"},
    }};
    for (const auto& [entry, what] : operations) {
        if (platform::exists_beneath(worktree->get(), at_store(entry))) {
            return where + " has " + std::string(what) + " in progress that Varnok did not begin";
        }
    }
    return std::nullopt;
}

// The person's repository must already hold `commit`, because the card's repository finds it
// through the borrowed objects. The worktree has to be sealed, with `.git` a folder.
Result<void> write_store_tip(const CardView& view, const std::string& commit, const std::string& index_bytes) {
    auto worktree = worktree_folder(view);
    if (!worktree) return worktree.failure();
    const std::string ref = at_store(view.branch);
    // Git removes empty ref folders when it packs refs, so the parent of "fix/a" may be gone by
    // now.
    if (auto made = platform::make_folders_beneath(worktree->get(), ref.substr(0, ref.rfind('/'))); !made) return made;
    if (auto written = platform::replace_beneath(worktree->get(), ref, commit + "\n"); !written) return written;
    return platform::replace_beneath(worktree->get(), at_store("index"), index_bytes);
}

}  // namespace varnok::env
