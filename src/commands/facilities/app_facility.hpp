#pragma once
// The pages' app facility: the application's name, version and identifier as built.

namespace varnok::app {
class CommandTable;
}

namespace varnok::shell {

void register_app_facility(app::CommandTable& facilities);

}  // namespace varnok::shell
