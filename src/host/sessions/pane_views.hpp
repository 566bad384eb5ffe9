#pragma once
// Terminal views on a pane's output: a view gets the buffer so far, then the
// live text, as "pty:<view id>" events.

#include "base/result.hpp"

#include <string>

namespace varnok::host {

class EventEmitter;
struct PaneOutput;

// Replays the pane's buffer to the view and attaches it, both under the
// output lock, so the view neither misses nor repeats live text.
Result<void> attach_view(PaneOutput& output, const std::string& id, const EventEmitter& emitter);

// Removes every view of that id from every pane, alive or dead.
void detach_view(const std::string& id);

}  // namespace varnok::host
