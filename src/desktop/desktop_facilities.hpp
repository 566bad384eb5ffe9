#pragma once
// The shell's facilities that act on windows and the desktop: window,
// webview, dialog, opener and global shortcuts.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_desktop_facilities(core::CommandTable& facilities);

}  // namespace varnok::shell::desktop
