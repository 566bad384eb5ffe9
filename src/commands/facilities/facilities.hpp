#pragma once
// The shell's facilities that need no windowing system: process, app, event,
// path, fs and resources.

namespace varnok::app {
class CommandTable;
}

namespace varnok::shell {

void register_facilities(app::CommandTable& facilities);

}  // namespace varnok::shell
