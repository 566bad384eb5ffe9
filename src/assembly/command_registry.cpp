/*
 * Builds two separate tables, one for the application's commands and one for the shell's
 * facilities. Each starts empty and is passed by reference through the register functions, which
 * fill it before it is returned.
 */
#include "assembly/command_registry.hpp"

#include "commands/app/shell_commands.hpp"
#include "commands/desktop/main_and_capture_window_commands.hpp"
#include "commands/desktop/notification_commands.hpp"
#include "commands/desktop/tray_commands.hpp"
#include "commands/facilities/facilities.hpp"
#include "commands/processes/process_commands.hpp"
#include "commands/sessions/session_commands.hpp"
#include "desktop/desktop_facilities.hpp"

namespace varnok::app {

core::CommandTable build_command_table() {
    core::CommandTable table;
    register_shell_commands(table);
    register_main_and_capture_window_commands(table);
    register_tray_commands(table);
    register_notification_commands(table);
    host::register_session_commands(table);
    host::register_process_commands(table);
    return table;
}

core::CommandTable build_facility_table(bool with_desktop) {
    core::CommandTable facilities;
    shell::register_facilities(facilities);
    // Without a display these facilities are left out of the table altogether, so a lookup finds
    // no entry instead of a command that needs windows.
    if (with_desktop) shell::desktop::register_desktop_facilities(facilities);
    return facilities;
}

}  // namespace varnok::app
