#pragma once

#include "base/result.hpp"

#include <string>

namespace varnok::platform {

// The file this process was started from, as the kernel names it.
Result<std::string> executable_path();

}  // namespace varnok::platform
