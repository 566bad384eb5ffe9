#pragma once
// The pages' path facility: joining and taking apart paths, and the user's
// standard folders.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell {

void register_path_facility(core::CommandTable& facilities);

}  // namespace varnok::shell
