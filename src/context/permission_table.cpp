/*
 * Builds the fixed table that says which window may call which facility command, and with what
 * path, address and event limits. The table is assembled in one pass: grants are appended first,
 * then the scope and panel lists are set. Windows are bits, so a caller can turn a label into its
 * bit with window_bit and test it against a grant's set.
 */
#include "context/permission_table.hpp"

#include <initializer_list>

namespace varnok::context {
namespace {

// Adds one entry per command with no path patterns of its own. For example, facility "fs" with
// command "stat" for main_window becomes "plugin:fs|stat" with windows 1 and an empty fs_scope.
void grant(PermissionTable& table, std::string_view facility, unsigned windows,
           std::initializer_list<std::string_view> commands) {
    for (auto command : commands) {
        table.grants.push_back(
            Grant{"plugin:" + std::string(facility) + "|" + std::string(command), windows, {}});
    }
}

// The agents' own configuration files the main window may test for, read as text and watch.
std::vector<std::string> agent_configuration_files() {
    return {"$HOME/.claude.json", "$HOME/.claude/settings.json", "$HOME/.codex/config.toml"};
}

}  // namespace

// The 0 for an unknown label shares no bit with any window set, so a bit test against a grant
// fails for it. "panel" gives 2, which matches panel_window (2) and both_windows (3) but not
// main_window (1).
unsigned window_bit(std::string_view label) {
    if (label == "main") return main_window;
    if (label == "panel") return panel_window;
    return 0;
}

PermissionTable permission_table() {
    PermissionTable table;
    grant(table, "app", main_window,
          {"bundle_type", "identifier", "name", "supports_multiple_windows", "version"});
    grant(table, "dialog", main_window, {"message", "open"});
    grant(table, "event", both_windows, {"emit", "emit_to"});
    grant(table, "fs", main_window,
          {"read_dir", "read_file", "read_text_file", "rename", "stat", "watch", "write_text_file",
           // Board and project files, which other writers may replace too.
           "read_text_file_versioned", "replace_text_file",
           // The event-log tail reads only what was appended, through an open file.
           "seek", "read"});
    grant(table, "fs", both_windows, {"exists", "mkdir", "open", "remove", "write", "write_file"});
    // These three commands were already granted above without patterns. The extra entries attach
    // the configuration files to just these commands, so writing, renaming or removing gains
    // nothing from them. One command can thus have several entries in `grants`.
    table.grants.push_back(Grant{"plugin:fs|exists", main_window, agent_configuration_files()});
    table.grants.push_back(Grant{"plugin:fs|read_text_file", main_window, agent_configuration_files()});
    table.grants.push_back(Grant{"plugin:fs|watch", main_window, agent_configuration_files()});
    grant(table, "global-shortcut", main_window, {"register", "unregister"});
    grant(table, "opener", main_window, {"open_url", "reveal_item_in_dir"});
    grant(table, "path", main_window, {"basename", "dirname", "extname", "is_absolute", "normalize", "resolve"});
    grant(table, "path", both_windows, {"join", "resolve_directory"});
    grant(table, "process", main_window, {"exit", "restart"});
    grant(table, "resources", main_window, {"close"});
    grant(table, "updater", main_window, {"check", "download", "download_and_install", "install"});
    grant(table, "webview", main_window, {"set_webview_zoom"});
    grant(table, "window", main_window, {"dropped_paths", "hide", "is_fullscreen", "set_fullscreen", "set_title"});
    grant(table, "window", panel_window, {"start_dragging"});

    table.fs_global_scope = {"$HOME/.varnok", "$HOME/.varnok/**", "$HOME/.claude/projects/**"};
    // Relative patterns, unlike the $HOME ones: each * stands for one folder name, as in
    // projects/a/work/b/_scratch.
    table.panel_state_root_scope = {"projects/*/work/*/_scratch", "projects/*/work/*/_scratch/**"};
    table.opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
    table.panel_commands = {"panel_close", "panel_resize", "varnok_home"};
    table.panel_events = {"varnok://panel-ready", "varnok://panel-project", "varnok://panel-file",
                          "varnok://panel-sized", "varnok://panel-gone", "varnok://panel-board"};
    return table;
}

}  // namespace varnok::context
