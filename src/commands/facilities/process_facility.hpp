#pragma once
// The pages' process facility: "plugin:process|exit" ends the application with
// the given status, through the same exit path as every other exit.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell {

void register_process_facility(core::CommandTable& facilities);

}  // namespace varnok::shell
