#pragma once
// Small commands that tell the pages facts about the application and its host,
// or widen what the pages' file access may touch.

namespace varnok::app {

class CommandTable;

void register_shell_commands(CommandTable& table);

}  // namespace varnok::app
