#pragma once
// The calling page's own window and web view: title, hiding, dragging, zoom.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_window_facility(core::CommandTable& facilities);

}  // namespace varnok::shell::desktop
