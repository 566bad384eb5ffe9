#pragma once
// What a path names, as the file system answers now.

#include <string>

namespace varnok::platform {

// A directory, or a link to one; false when the path cannot be looked at.
bool is_directory(const std::string& path);

}  // namespace varnok::platform
