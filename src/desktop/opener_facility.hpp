#pragma once
// Opens mail, telephone and web addresses, and shows files in the file manager.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_opener_facility(core::CommandTable& facilities);

}  // namespace varnok::shell::desktop
