#pragma once
// Opens mail, telephone and web addresses, and shows files in the file manager.

namespace varnok::app {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_opener_facility(app::CommandTable& facilities);

}  // namespace varnok::shell::desktop
