#pragma once
// The shell's facilities that need no windowing system: process, app, event,
// path, fs and resources.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell {

void register_facilities(core::CommandTable& facilities);

}  // namespace varnok::shell
