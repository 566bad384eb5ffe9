#pragma once
// The pages' app facility: the application's name, version and identifier as built.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell {

void register_app_facility(core::CommandTable& facilities);

}  // namespace varnok::shell
