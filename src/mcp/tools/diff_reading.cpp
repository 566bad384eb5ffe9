#include "host/env/untracked_diff.hpp"
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/git/limited_diff.hpp"
#include "mcp/git/run_git.hpp"
#include "mcp/text/unicode_text.hpp"
#include "mcp/tools/action_tools.hpp"
#include "platform/file_status.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

constexpr std::string_view no_own_card = "This is not running against a card, so there is none to read.";

// What get_diff answers of diff text at most, over all the repos asked. An agent's client keeps
// far less of one tool's answer than this; the rest would cost the agent's time and the server's
// memory (a 200 MB untracked log once made a 221 MB answer) with no one to read it.
constexpr size_t largest_diff_answer = 1 << 20;

// Merge base to HEAD: what is committed on the card's branch.
Result<LimitedDiff> committed_diff(const std::string& root, const std::string& worktree, const std::string& merge_base,
                                   size_t room) {
    return limited_diff(root, worktree, {merge_base, "HEAD"}, SizesFrom{"HEAD"}, room);
}

// The working tree against the merge base, then each untracked, not ignored
// file as a new file: what the review pane shows.
Result<LimitedDiff> working_tree_diff(const std::string& root, const std::string& worktree,
                                      const std::string& merge_base, size_t room) {
    auto tracked = limited_diff(root, worktree, {merge_base}, SizesFrom{}, room);
    if (!tracked) return tracked;
    auto untracked = limited_untracked_diff(root, worktree, room - tracked->text.size());
    if (!untracked) return untracked;
    tracked->text += untracked->text;
    tracked->cut = tracked->cut || untracked->cut;
    for (auto& file : untracked->too_large) tracked->too_large.push_back(std::move(file));
    tracked->not_readable = std::move(untracked->not_readable);
    return tracked;
}

// The files left out for their size: each with its size, and its changed lines when they were counted.
Json too_large_json(const std::vector<env::LargeFile>& files) {
    Json listed = Json::array();
    for (const auto& file : files) {
        Json entry = {{"path", file.path}, {"bytes", file.size}};
        if (file.lines) entry["lines"] = *file.lines;
        listed.push_back(std::move(entry));
    }
    return listed;
}

// "1 file is" or "<n> files are".
std::string files_are(size_t count) { return std::to_string(count) + (count == 1 ? " file is" : " files are"); }

// What the answer says of files left out and of a text cut at the answer's room.
std::optional<std::string> limits_note(const LimitedDiff& diff) {
    std::string note;
    if (!diff.too_large.empty()) {
        note = files_are(diff.too_large.size()) +
               " too large to show (over 1 MiB or 5000 changed lines), as in the review pane; see tooLarge, and read "
               "the parts you need from the files themselves.";
    }
    if (!diff.not_readable.empty()) {
        note += std::string(note.empty() ? "" : " ") + files_are(diff.not_readable.size()) +
                " not readable: a link stands on the way, and where it leads is not the worktree's, so nothing "
                "of it is shown; see notReadable.";
    }
    if (diff.cut) {
        note += std::string(note.empty() ? "" : " ") +
                "The diff stops here: get_diff answers at most 1 MiB of diff text, more than an agent can read at "
                "once. Ask for one repo at a time, or read the files you need.";
    }
    return note.empty() ? std::nullopt : std::optional<std::string>(std::move(note));
}

Json repo_diff(Json base, std::string diff, std::optional<std::string> note = std::nullopt) {
    Json entry = Json::object();
    entry["base"] = std::move(base);
    entry["diff"] = std::move(diff);
    if (note) entry["note"] = std::move(*note);
    return entry;
}

Result<Json> diff_of_repo(const McpContext& context, const Json& card, const std::string& repo, size_t& room) {
    const std::string root = worktrees_root(context);
    const std::string worktree = worktree_dir(context, key_text(card, "id"), repo);
    const std::string base = by_repo(card, "baseByRepo", repo).value_or("");
    const Json shown_base = base.empty() ? Json() : Json(base);
    if (!platform::is_directory(worktree)) return repo_diff(shown_base, "", "This card has no worktree in " + repo + ".");
    if (base.empty()) return repo_diff(nullptr, "", "This card records no base for " + repo + ".");

    const std::string landed_before = key_text(key_value(object_field(card, "landedByRepo"), repo), "before");
    const std::string start = landed_before.empty() ? base : landed_before;
    // Bases and landed commits are values agents can set: "--end-of-options" keeps
    // one that begins with "-" from being read as an option.
    auto merge_base = run_git(root, worktree, {"merge-base", "--end-of-options", start, "HEAD"});
    if (!merge_base) return merge_base.failure();
    if (merge_base->status != 0) {
        const std::string said(trim_white_space(merge_base->stderr_text));
        return repo_diff(base, "",
                         "No merge base with " + base + " in " + repo + ": " + (said.empty() ? "git said nothing" : said));
    }
    const std::string fork_point(trim_white_space(merge_base->stdout_text));
    auto diff = context.role == Role::assistant ? committed_diff(root, worktree, fork_point, room)
                                                : working_tree_diff(root, worktree, fork_point, room);
    if (!diff) return diff.failure();
    room -= diff->text.size();
    Json entry = repo_diff(base, std::move(diff->text), limits_note(*diff));
    if (!diff->too_large.empty()) entry["tooLarge"] = too_large_json(diff->too_large);
    if (!diff->not_readable.empty()) entry["notReadable"] = diff->not_readable;
    return entry;
}

}  // namespace

Result<Json> target_card(const McpContext& context, const std::optional<std::string>& id) {
    if (context.role == Role::assistant) {
        const std::string given = id.value_or("");
        const std::string_view trimmed = trim_white_space(given);
        if (trimmed.empty()) return fail("Name the card by id. You have no card of your own to fall back on.");
        return find_card(context, trimmed);
    }
    if (context.task.empty()) return fail(std::string(no_own_card));
    return find_card(context, context.task);
}

Result<Json> get_diff(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, DiffArgs);
    if (!args) return args.failure();
    auto card = target_card(context, args->text("id"));
    if (!card) return card.failure();
    const std::vector<std::string> spanned = string_list(key_value(*card, "repos"));
    const auto asked = args->text("repo");
    const std::vector<std::string> selected = asked ? std::vector<std::string>{*asked} : spanned;
    std::vector<std::string> missing;
    for (const std::string& repo : selected) {
        if (std::find(spanned.begin(), spanned.end(), repo) == spanned.end()) missing.push_back(repo);
    }
    if (!missing.empty()) {
        return fail(key_text(*card, "title") + " does not span " + joined(missing) + ". It spans: " + joined(spanned));
    }
    Json repos = Json::object();
    size_t room = largest_diff_answer;
    for (const std::string& repo : selected) {
        auto entry = diff_of_repo(context, *card, repo, room);
        if (!entry) return entry.failure();
        repos[repo] = std::move(*entry);
    }
    Json answer = Json::object();
    answer["task"] = key_text(*card, "id");
    answer["repos"] = std::move(repos);
    return answer;
}

}  // namespace varnok::mcp
