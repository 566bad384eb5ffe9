#pragma once
// Terminal views: pty_open, pty_write, pty_resize, pty_close.

#include "base/result.hpp"

#include <string>

namespace varnok::app {
class CommandTable;
class EventHub;
}

namespace varnok::host {

struct PaneOutput;

void register_view_commands(app::CommandTable& table);

// Replays the pane's buffer to the view and attaches it, both under the
// output lock, so the view neither misses nor repeats live text.
Result<void> attach_view(PaneOutput& output, const std::string& id, app::EventHub& emitter);

}  // namespace varnok::host
