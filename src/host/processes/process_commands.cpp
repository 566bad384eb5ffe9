/*
 * Registers nothing: the command table passed in is left unchanged.
 */
#include "host/processes/process_commands.hpp"

#include "app/command_table.hpp"

namespace varnok::host {

void register_process_commands(app::CommandTable&) {}

}  // namespace varnok::host
