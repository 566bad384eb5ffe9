#pragma once
// "plugin:global-shortcut|register" and "unregister": system-wide key
// combinations grabbed on X11, or bound through the desktop portal elsewhere;
// each press and release calls the registering page back.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_global_shortcut_facility(core::CommandTable& facilities);

}  // namespace varnok::shell::desktop
