#pragma once
// Which of the shell's facility commands each window may call, and the scopes
// of the file-system and opener facilities. Fixed when the program is built.

#include <string>
#include <string_view>
#include <vector>

namespace varnok::context {

// Windows as grants name them.
enum WindowSet : unsigned { main_window = 1u, panel_window = 2u, both_windows = 3u };

// Answers the window's bit, or 0 for a label no grant names.
unsigned window_bit(std::string_view label);

struct Grant {
    std::string command;  // "plugin:fs|read_text_file"
    unsigned windows;
    std::vector<std::string> fs_scope;  // path patterns this grant adds; "$HOME" at the start
};

struct PermissionTable {
    std::vector<Grant> grants;
    // Path patterns of every file command of the main window.
    std::vector<std::string> fs_global_scope;
    // Path patterns below each state root that the panel's file commands may
    // reach: the cards' scratch folders, where it saves pasted images.
    std::vector<std::string> panel_state_root_scope;
    // Addresses the opener may open.
    std::vector<std::string> opener_scope;
    // The application's own commands the panel's page may call; the main
    // window may call all of them.
    std::vector<std::string> panel_commands;
    // The events the panel's page may send: its own, to the main window. Any
    // other name would reach the main window as if the backend had sent it.
    std::vector<std::string> panel_events;
};

PermissionTable permission_table();

}  // namespace varnok::context
