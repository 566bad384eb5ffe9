#pragma once
// The updater facility: "plugin:updater|check" asks the update endpoint for a
// newer release; "download" fetches and verifies it, "install" puts it in
// place of the running copy, "download_and_install" does both.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_updater_facility(core::CommandTable& facilities);

}  // namespace varnok::shell::desktop
