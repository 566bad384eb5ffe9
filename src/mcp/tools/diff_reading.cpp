#include "host/env/untracked_diff.hpp"
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/git/run_git.hpp"
#include "mcp/text/unicode_text.hpp"
#include "mcp/tools/action_tools.hpp"
#include "platform/file_status.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

constexpr std::string_view no_own_card = "This is not running against a card, so there is none to read.";

// Merge base to HEAD: what is committed on the card's branch.
Result<std::string> committed_diff(const std::string& root, const std::string& worktree,
                                   const std::string& merge_base) {
    auto diff = run_git(root, worktree, {"diff", "--end-of-options", merge_base, "HEAD"});
    if (!diff) return diff.failure();
    return std::move(diff->stdout_text);
}

// The working tree against the merge base, then each untracked, not ignored
// file as a new file: what the review pane shows.
Result<std::string> working_tree_diff(const std::string& root, const std::string& worktree,
                                      const std::string& merge_base) {
    auto diff = run_git(root, worktree, {"diff", "--end-of-options", merge_base});
    if (!diff) return diff.failure();
    std::string text = std::move(diff->stdout_text);
    auto untracked = env::untracked_files(root, worktree);
    if (!untracked) return untracked.failure();
    auto added = env::untracked_diff(root, worktree, *untracked);
    if (!added) return added.failure();
    text += *added;
    return text;
}

Json repo_diff(Json base, std::string diff, std::optional<std::string> note = std::nullopt) {
    Json entry = Json::object();
    entry["base"] = std::move(base);
    entry["diff"] = std::move(diff);
    if (note) entry["note"] = std::move(*note);
    return entry;
}

Result<Json> diff_of_repo(const McpContext& context, const Json& card, const std::string& repo) {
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
    auto diff = context.role == Role::assistant ? committed_diff(root, worktree, fork_point)
                                                : working_tree_diff(root, worktree, fork_point);
    if (!diff) return diff.failure();
    return repo_diff(base, std::move(*diff));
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
    for (const std::string& repo : selected) {
        auto entry = diff_of_repo(context, *card, repo);
        if (!entry) return entry.failure();
        repos[repo] = std::move(*entry);
    }
    Json answer = Json::object();
    answer["task"] = key_text(*card, "id");
    answer["repos"] = std::move(repos);
    return answer;
}

}  // namespace varnok::mcp
