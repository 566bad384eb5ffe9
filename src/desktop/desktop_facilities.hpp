#pragma once
// The shell's facilities that act on windows and the desktop: window,
// webview, dialog, opener and global shortcuts.

namespace varnok::app {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_desktop_facilities(app::CommandTable& facilities);

}  // namespace varnok::shell::desktop
