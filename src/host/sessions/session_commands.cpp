/*
 * Registers no commands; the table passed in is left untouched.
 */
#include "host/sessions/session_commands.hpp"

#include "app/command_table.hpp"

namespace varnok::host {

void register_session_commands(app::CommandTable&) {}

}  // namespace varnok::host
