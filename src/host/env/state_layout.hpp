#pragma once
// Where things lie below the state root, for the desktop process and the MCP
// server alike. These only build paths: they create nothing, and ids that
// come from outside are checked by the caller first (check_path_component).
//
//   <root>/active.json                      the active project and the settings
//   <root>/window.json                      the main window's size, place and maximised state
//   <root>/last-screen.json                 what the main window last drew, shown at the next start
//   <root>/running/<pid>                    one marker per running instance
//   <root>/throwaway/                       folders our git runs use and remove (an index, copies of
//                                           a worktree's files): out of the agents' reach, as the
//                                           temporary folders are not
//   <root>/codex/, <root>/codex-action/     the Codex homes of cards and of actions
//   <root>/projects/<project id>/           a project:
//       board.json, project.json            its board and its configuration
//       events/<log>.jsonl                  its event logs
//       work/<card id>/<repo>/              a card's worktree of a repo
//       work/<card id>/_scratch/            the card's scratch folder
//       codex/                              the assistant's Codex home

#include <string>
#include <string_view>

namespace varnok::env {

// `name` inside `directory`; the bare name when the directory is empty.
std::string join_path(std::string_view directory, std::string_view name);

std::string active_file(std::string_view root);
std::string window_file(std::string_view root);
std::string last_screen_file(std::string_view root);
std::string last_picture_file(std::string_view root);
std::string running_directory(std::string_view root);
std::string throwaway_directory(std::string_view root);
std::string card_codex_home(std::string_view root);
std::string action_codex_home(std::string_view root);
std::string project_directory(std::string_view root, std::string_view project_id);

std::string board_file(std::string_view project_directory);
std::string project_file(std::string_view project_directory);
std::string events_directory(std::string_view project_directory);
std::string card_worktree(std::string_view project_directory, std::string_view card_id, std::string_view repo);
std::string card_scratch(std::string_view project_directory, std::string_view card_id);
std::string assistant_codex_home(std::string_view project_directory);

// <events directory>/<log>.jsonl
std::string event_log_file(std::string_view events_directory, std::string_view log);

}  // namespace varnok::env
