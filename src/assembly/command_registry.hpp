#pragma once
// Every module's commands, gathered into the two tables the dispatcher
// answers from. Modules register their own; this is the one place that
// knows them all.

#include "core/command_table.hpp"

namespace varnok::app {

// The application's own commands: the shell commands, the desktop's, the
// terminal sessions' and the host processes'.
core::CommandTable build_command_table();

// The shell's facilities ("plugin:<facility>|<command>"); with a display,
// also those that need the windowing system.
core::CommandTable build_facility_table(bool with_desktop);

}  // namespace varnok::app
