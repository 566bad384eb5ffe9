#pragma once
// The tools' read model: board.json, project.json, active.json and the session's
// own event log, read afresh on every call. Nothing here writes.

#include "base/json.hpp"
#include "base/result.hpp"
#include "mcp/session/context.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::mcp {

// No state file comes near this; a file that does is refused rather than read.
constexpr size_t largest_file = size_t{256} << 20;

// The whole regular file; fails with "<path>: <error>", also for what is not a
// regular file (a device, a FIFO) and for a file larger than largest_file.
Result<std::string> read_text_file(const std::string& path);

// The project's parsed board.json and project.json, without the values the app holds aside
// (state_json.hpp); fail with "<path>: <error>".
Result<Json> read_board(const McpContext& context);
Result<Json> read_project(const McpContext& context);

// The "id" text of every card, in board order; none when "tasks" is missing or not an array.
Result<std::vector<std::string>> board_card_ids(const McpContext& context);

// The project's repo objects; "This project names no repos." without a "repos" array.
Result<std::vector<Json>> project_repos(const McpContext& context);
Result<std::vector<std::string>> repo_names(const McpContext& context);

// The project's repo object of that name; "This project has no repo called ..."
// when there is none.
Result<Json> find_repo(const McpContext& context, std::string_view name);

// The "name" text of every entry of the project's "actions", in file order.
Result<std::vector<std::string>> project_actions(const McpContext& context);

// <project>/work/<card id>/<repo>: where the card's worktree of the repo stands.
std::string worktree_dir(const McpContext& context, std::string_view card_id, std::string_view repo);

// The state root that holds the project's card worktrees (<root>/projects/<project>/work/): the
// project directory's, which the server is told, else the state root it finds.
std::string worktrees_root(const McpContext& context);

// backlog, ready, development, review, the custom columns after review, approved,
// those after approved, done; each id once. Never fails.
std::vector<std::string> project_columns(const McpContext& context);

// The "create" event this session filed for the id, when its own log holds one.
Result<std::optional<Json>> find_filed_card(const McpContext& context, std::string_view id);

// The first card of the board with the id.
Result<Json> find_card(const McpContext& context, std::string_view id);

// <state root>/active.json; an empty object when it cannot be read or parsed.
Json read_active(const std::string& home);

}  // namespace varnok::mcp
