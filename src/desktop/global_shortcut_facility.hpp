#pragma once
// "plugin:global-shortcut|register" and "unregister": system-wide key
// combinations grabbed on X11; each press and release calls the registering
// page back.

namespace varnok::app {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_global_shortcut_facility(app::CommandTable& facilities);

}  // namespace varnok::shell::desktop
