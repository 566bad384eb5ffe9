#pragma once
// The windows' icon: the logo, drawn when the program was built.

namespace varnok::shell::desktop {

// Sets the default icon of every window.
void set_default_window_icon();

}  // namespace varnok::shell::desktop
