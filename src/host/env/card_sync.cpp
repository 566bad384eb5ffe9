/*
 * Moves new commits of a card from its own repository to the person's branch. The tip read from
 * the card's files is first compared with the one remembered for the worktree, then with the
 * person's branch; only a difference leads to a fetch into card_ref(), a guarded move of the
 * branch and a reset of the index. One mutex is held throughout.
 */
#include "host/env/card_sync.hpp"

#include "host/env/card_store.hpp"
#include "host/env/git_lines.hpp"
#include "host/env/view_git.hpp"
#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"

#include <map>
#include <mutex>

namespace varnok::env {
namespace {

// Only a git that could not be run is a failure here; the exit code is left to the caller, since
// commit_of() reads a non-zero one as "no such commit".
Result<platform::Finished> in_repository(const CardView& view, const std::vector<std::string>& args) {
    auto finished = platform::run_to_end(unattended_git(platform::Environment::process(), view.repository, args));
    if (!finished) return fail("git: " + finished.error());
    return finished;
}

// The commit the person's repository has for the ref, or "" when it has none.
Result<std::string> commit_of(const CardView& view, const std::string& ref) {
    auto answer = in_repository(view, {"rev-parse", "--verify", "--quiet", "--end-of-options", ref + "^{commit}"});
    if (!answer) return answer.failure();
    return answer->code == 0 ? without_line_ends(answer->stdout_text) : std::string();
}

Result<void> fetch_card_branch(const CardView& view) {
    auto fetched = in_repository(view, {"-c", "transfer.fsckObjects=true", "-c", "fetch.fsckObjects=true", "-c",
                                        "protocol.file.allow=always", "fetch", "--quiet", "--no-tags",
                                        "--no-recurse-submodules", "--no-write-fetch-head", "--no-auto-maintenance",
                                        "file://" + view.worktree + "/.git", "+" + view.branch + ":" + card_ref(view)});
    if (!fetched) return fetched.failure();
    if (fetched->code != 0) {
        return fail("The commits of " + view.worktree + " were refused, so nothing of them was taken: " +
                    without_line_ends(fetched->stderr_text));
    }
    return {};
}

struct AgreedTips {
    std::mutex guard;
    std::map<std::string, std::string> by_worktree;
};

AgreedTips& agreed_tips() {
    static AgreedTips tips;
    return tips;
}

Result<void> bring_over(const CardView& view, const std::string& tip) {
    auto mirrored = commit_of(view, view.branch);
    if (!mirrored) return mirrored.failure();
    if (*mirrored == tip) return {};
    if (auto fetched = fetch_card_branch(view); !fetched) return fetched;
    // The agent may commit between the reading of `tip` and the fetch, so the branch moves to what
    // actually arrived.
    auto brought = commit_of(view, card_ref(view));
    if (!brought) return brought.failure();
    // The last argument makes git refuse when the branch has moved since it was read; when it is
    // empty, the branch must not exist yet.
    auto moved = in_repository(view, {"update-ref", "-m", "varnok: the card's commits", view.branch, *brought, *mirrored});
    if (!moved) return moved.failure();
    if (moved->code != 0) return fail("git update-ref " + view.branch + ": " + without_line_ends(moved->stderr_text));
    return reset_view_index(view);
}

}  // namespace

// Takes the same non-recursive mutex as bring_card_commits(), so it must not be called from within
// that function.
void note_agreed_tip(const CardView& view, const std::string& tip) {
    auto& tips = agreed_tips();
    std::lock_guard lock(tips.guard);
    tips.by_worktree[view.worktree] = tip;
}

std::string card_ref(const CardView& view) { return "refs/varnok/cards/" + view.card + "/" + view.repo_name; }

Result<void> bring_card_commits(const CardView& view) {
    auto& tips = agreed_tips();
    std::lock_guard lock(tips.guard);
    auto tip = store_tip(view);
    if (!tip) return tip.failure();
    if (!*tip) return {};
    auto agreed = tips.by_worktree.find(view.worktree);
    if (agreed != tips.by_worktree.end() && agreed->second == **tip) return {};
    if (auto brought = bring_over(view, **tip); !brought) return brought;
    // Noted only after success, so a refused fetch is tried again at the next call.
    tips.by_worktree[view.worktree] = **tip;
    return {};
}

}  // namespace varnok::env
