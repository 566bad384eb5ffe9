#pragma once
// A card's worktree as our own git sees it. The card's agent owns what lies in
// the worktree, its `.git` included (once sealed, a repository of the agent's
// own: card_store.hpp). Our git never reads that: it runs with the person's
// repository and the worktree's administrative folder there (both out of the
// agent's reach) and the worktree's files as plain data. Which branch is the
// card's comes from the board, never from what the worktree says.

#include "base/result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::env {

struct CardView {
    std::string worktree;    // <root>/projects/<project>/work/<card>/<repo>
    std::string project;
    std::string card;
    std::string repo_name;
    std::string repository;  // the person's repository, as project.json names it
    std::string common_dir;  // its git folder
    std::string admin_dir;   // <common_dir>/worktrees/<name>: the worktree's HEAD and index, ours
    std::string branch;      // the card's branch, "refs/heads/<name>", from board.json
};

// The card worktree that `directory` is (lexically, below the state root), or
// nothing when it lies below no card's folder. Fails for any other folder below
// a card's, for a worktree whose card, branch or repository the project's files
// do not name, and for one that git does not list as one of the repository's:
// git must not run there at all.
Result<std::optional<CardView>> find_card_view(const std::string& state_root, const std::string& directory);

// Files of the worktree's administrative folder (HEAD, index, rebase-merge/head-name), read as they are.
constexpr std::size_t ref_file_limit = 4096;
// An index lists every tracked file: large repositories have indexes of hundreds of megabytes.
constexpr std::size_t index_limit = std::size_t{2} << 30;
Result<std::string> read_admin_file(const CardView& view, std::string_view name, std::size_t limit = ref_file_limit);
bool admin_has(const CardView& view, std::string_view name);

}  // namespace varnok::env
