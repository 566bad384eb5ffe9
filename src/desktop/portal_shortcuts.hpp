#pragma once
// System-wide key combinations through the desktop portal's GlobalShortcuts interface on the
// session bus, where a Wayland session offers it: each combination is bound in a portal session
// of its own, with the page's accelerator as the preferred trigger (the desktop may let the
// person choose another), and given up by closing that session. Loop thread only.

#include "base/result.hpp"
#include "desktop/shortcut_target.hpp"

#include <functional>

namespace varnok::shell::desktop {

using ShortcutTaken = std::function<void(Result<void>)>;

// Answers `no_global_shortcuts` when the session offers no such portal. `taken` runs on the
// loop once the portal has answered; a press arrives as "Pressed", its end as "Released".
void portal_take(ShortcutTarget target, ShortcutTaken taken);
void portal_release(const std::string& accelerator);

}  // namespace varnok::shell::desktop
