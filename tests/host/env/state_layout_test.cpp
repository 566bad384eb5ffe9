// Where things lie below the state root: the desktop process, the MCP server
// and the helper scripts all find the same files by these names.

#include "host/env/state_layout.hpp"

#include <gtest/gtest.h>

namespace varnok::env {
namespace {

TEST(StateLayout, PathsBelowTheRootAndAProject) {
    const std::string project = project_directory("/r", "p1");
    const std::pair<std::string, std::string> cases[] = {
        {active_file("/r"), "/r/active.json"},
        {window_file("/r"), "/r/window.json"},
        {running_directory("/r/"), "/r/running"},
        {throwaway_directory("/r"), "/r/throwaway"},
        {card_codex_home("/r"), "/r/codex"},
        {action_codex_home("/r"), "/r/codex-action"},
        {project, "/r/projects/p1"},
        {board_file(project), "/r/projects/p1/board.json"},
        {project_file(project), "/r/projects/p1/project.json"},
        {event_log_file(events_directory(project), "card-7"), "/r/projects/p1/events/card-7.jsonl"},
        {card_worktree(project, "card-7", "web"), "/r/projects/p1/work/card-7/web"},
        {card_scratch(project, "card-7"), "/r/projects/p1/work/card-7/_scratch"},
        {assistant_codex_home(project), "/r/projects/p1/codex"},
        // An empty directory leaves the bare name.
        {event_log_file("", "assistant"), "assistant.jsonl"},
    };
    for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

}  // namespace
}  // namespace varnok::env
