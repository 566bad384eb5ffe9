#pragma once
// System-wide key combinations grabbed on an X11 display. Loop thread only.

#include "base/result.hpp"
#include "desktop/shortcut_target.hpp"

namespace varnok::shell::desktop {

// The default display is an X11 one, where combinations are grabbed.
bool grabs_on_x11();

// Grabs the combination; a page that takes it again (after a reload) takes it over.
Result<void> x11_take(ShortcutTarget target);
void x11_release(const std::string& accelerator);

}  // namespace varnok::shell::desktop
