#include "context/permission_table.hpp"

#include <initializer_list>

namespace varnok::context {
namespace {

void grant(PermissionTable& table, std::string_view facility, unsigned windows,
           std::initializer_list<std::string_view> commands) {
    for (auto command : commands) {
        table.grants.push_back(
            Grant{"plugin:" + std::string(facility) + "|" + std::string(command), windows, {}});
    }
}

// The agents' own configuration files the main window may test for and read as text.
std::vector<std::string> agent_configuration_files() {
    return {"$HOME/.claude.json", "$HOME/.claude/settings.json", "$HOME/.codex/config.toml"};
}

}  // namespace

unsigned window_bit(std::string_view label) {
    if (label == "main") return main_window;
    if (label == "panel") return panel_window;
    return 0;
}

PermissionTable permission_table() {
    PermissionTable table;
    grant(table, "app", main_window,
          {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
           "version"});
    grant(table, "dialog", main_window, {"message", "open"});
    grant(table, "event", both_windows, {"emit", "emit_to", "listen", "unlisten"});
    grant(table, "fs", main_window,
          {"read_dir", "read_file", "read_text_file", "rename", "stat", "watch", "write_text_file",
           // The event-log tail reads only what was appended, through an open file.
           "seek", "read"});
    grant(table, "fs", both_windows, {"exists", "mkdir", "open", "remove", "write", "write_file"});
    table.grants.push_back(Grant{"plugin:fs|exists", main_window, agent_configuration_files()});
    table.grants.push_back(Grant{"plugin:fs|read_text_file", main_window, agent_configuration_files()});
    grant(table, "global-shortcut", main_window, {"register", "unregister"});
    grant(table, "image", main_window, {"from_bytes", "from_path", "new", "rgba", "size"});
    grant(table, "menu", main_window,
          {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
           "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
           "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
           "set_text", "text"});
    grant(table, "opener", main_window, {"open_url", "reveal_item_in_dir"});
    grant(table, "path", main_window, {"basename", "dirname", "extname", "is_absolute", "normalize", "resolve"});
    grant(table, "path", both_windows, {"join", "resolve_directory"});
    grant(table, "process", main_window, {"exit", "restart"});
    grant(table, "resources", main_window, {"close"});
    grant(table, "tray", main_window,
          {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
           "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
           "set_visible"});
    grant(table, "updater", main_window, {"check", "download", "download_and_install", "install"});
    grant(table, "webview", main_window,
          {"get_all_webviews", "internal_toggle_devtools", "set_webview_zoom", "webview_position", "webview_size"});
    grant(table, "window", main_window,
          {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows", "hide",
           "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
           "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
           "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
           "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "set_title", "theme", "title"});
    grant(table, "window", panel_window, {"start_dragging"});

    table.fs_global_scope = {"$HOME/.varnok", "$HOME/.varnok/**", "$HOME/.claude/projects/**"};
    table.panel_state_root_scope = {"projects/*/work/*/_scratch", "projects/*/work/*/_scratch/**"};
    table.opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
    table.panel_commands = {"panel_close", "panel_resize", "varnok_home"};
    table.panel_events = {"varnok://panel-ready", "varnok://panel-project", "varnok://panel-file",
                          "varnok://panel-sized", "varnok://panel-gone", "varnok://panel-board"};
    return table;
}

}  // namespace varnok::context
