#pragma once
// The pages' event bus: an event from a page goes to every window, or to one.
// Listening is the page side's own business; the shell delivers every event.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell {

void register_event_facility(core::CommandTable& facilities);

}  // namespace varnok::shell
