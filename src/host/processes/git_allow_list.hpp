#pragma once
// Which git command lines the user interface may run.

#include "base/result.hpp"

#include <string>
#include <vector>

namespace varnok::host {

// Nothing when git may run these arguments; else the refusal text.
Result<void> check_git_arguments(const std::vector<std::string>& args);

}  // namespace varnok::host
