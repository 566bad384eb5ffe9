#pragma once
// The updater facility: "plugin:updater|check" asks the update endpoint for a
// newer release; "download" fetches and verifies it, "install" puts it in
// place of the running copy, "download_and_install" does both.

namespace varnok::app {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_updater_facility(app::CommandTable& facilities);

}  // namespace varnok::shell::desktop
