#pragma once
// Accelerators as the pages write them ("CommandOrControl+Alt+Shift+N") and
// as the X11 key grabber reads them ("<Ctrl><Alt><Shift>N").

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace varnok::page_access {

// Modifier names and one key joined by "+", case-insensitive; the command
// key of other systems is Ctrl here. Refuses an empty, unknown or keyless one.
Result<std::string> x11_accelerator(std::string_view accelerator);

}  // namespace varnok::page_access
