#pragma once
// Small commands that tell the pages facts about the application and its host,
// or widen what the pages' file access may touch.

namespace varnok::core {
class CommandTable;
}

namespace varnok::app {

void register_shell_commands(core::CommandTable& table);

}  // namespace varnok::app
