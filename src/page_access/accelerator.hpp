#pragma once
// Accelerators as the pages write them ("CommandOrControl+Alt+Shift+N"), as
// the X11 key grabber reads them ("<Ctrl><Alt><Shift>N") and as a desktop
// portal takes a preferred trigger ("CTRL+ALT+SHIFT+n").

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace varnok::page_access {

// Modifier names and one key joined by "+", case-insensitive; the command
// key of other systems is Ctrl here. Refuses an empty, unknown or keyless one.
Result<std::string> x11_accelerator(std::string_view accelerator);

// The same combination in the portal's form: modifiers CTRL, ALT, SHIFT, LOGO, then the key's
// symbol name, joined by "+". Refuses what x11_accelerator refuses.
Result<std::string> portal_trigger(std::string_view accelerator);

}  // namespace varnok::page_access
