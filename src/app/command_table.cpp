/*
 * Keeps commands by name, each with its body and the Runs value it was registered with.
 * build_command_table hands one empty table to each module's register function in turn, and find
 * then looks names up in the result.
 */
#include "app/command_table.hpp"

#include "commands/app/shell_commands.hpp"
#include "commands/desktop/main_and_capture_window_commands.hpp"
#include "commands/desktop/notification_commands.hpp"
#include "commands/desktop/tray_commands.hpp"
#include "commands/processes/process_commands.hpp"
#include "commands/sessions/session_commands.hpp"

#include <stdexcept>

namespace varnok::app {

void CommandTable::add(std::string_view name, Runs runs, CommandBody body) {
    // emplace leaves an existing entry alone and reports false, so a name taken twice throws
    // instead of silently replacing a command.
    if (!commands_.emplace(name, Command{runs, body}).second) {
        throw std::logic_error("command registered twice: " + std::string(name));
    }
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(name);
    // The pointer leads into the table's own storage, so it must not outlive the table.
    return it == commands_.end() ? nullptr : &it->second;
}

CommandTable build_command_table() {
    CommandTable table;
    register_shell_commands(table);
    register_window_commands(table);
    register_tray_commands(table);
    register_notification_commands(table);
    host::register_session_commands(table);
    host::register_process_commands(table);
    return table;
}

}  // namespace varnok::app
