/*
 * Turns the state root, or a folder below it, into the full path of each thing kept there, by text
 * alone. The functions build on one another through join_path, and callers pass the result of one
 * on to the next: project_directory's result goes to board_file or events_directory, and the
 * latter's to event_log_file. A folder of the wrong level is not noticed, since each function just
 * appends its names to what it is given.
 */
#include "host/env/state_layout.hpp"

namespace varnok::env {

std::string join_path(std::string_view directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    std::string path(directory);
    // Adds the separator only where it is missing, so "/" and "active.json" give "/active.json". A
    // name that itself starts with "/" does not replace the directory, as it would with
    // std::filesystem::path.
    if (path.back() != '/') path += '/';
    return path.append(name);
}

std::string active_file(std::string_view root) { return join_path(root, "active.json"); }
std::string window_file(std::string_view root) { return join_path(root, "window.json"); }
std::string last_screen_file(std::string_view root) { return join_path(root, "last-screen.json"); }

std::string last_picture_file(std::string_view root) { return join_path(root, "last-screen.png"); }
std::string running_directory(std::string_view root) { return join_path(root, "running"); }
std::string throwaway_directory(std::string_view root) { return join_path(root, "throwaway"); }
std::string card_codex_home(std::string_view root) { return join_path(root, "codex"); }
std::string action_codex_home(std::string_view root) { return join_path(root, "codex-action"); }

std::string project_directory(std::string_view root, std::string_view project_id) {
    return join_path(join_path(root, "projects"), project_id);
}

std::string board_file(std::string_view project_directory) { return join_path(project_directory, "board.json"); }
std::string project_file(std::string_view project_directory) { return join_path(project_directory, "project.json"); }
std::string events_directory(std::string_view project_directory) { return join_path(project_directory, "events"); }

std::string card_worktree(std::string_view project_directory, std::string_view card_id, std::string_view repo) {
    return join_path(join_path(join_path(project_directory, "work"), card_id), repo);
}

std::string card_scratch(std::string_view project_directory, std::string_view card_id) {
    // The scratch folder takes a repo's place in the path, which puts it beside the card's
    // worktrees.
    return card_worktree(project_directory, card_id, "_scratch");
}

std::string assistant_codex_home(std::string_view project_directory) { return join_path(project_directory, "codex"); }

std::string event_log_file(std::string_view events_directory, std::string_view log) {
    return join_path(events_directory, std::string(log) + ".jsonl");
}

}  // namespace varnok::env
