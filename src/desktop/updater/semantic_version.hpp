#pragma once
// Release versions as MAJOR.MINOR.PATCH with an optional pre-release part
// ("-beta.2") and build metadata ("+abc", ignored when comparing).

#include "base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::shell::desktop {

struct SemanticVersion {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    std::vector<std::string> pre_release;  // empty for a release
};

Result<SemanticVersion> parse_version(std::string_view text);

// Whether `offered` comes strictly after `running` in precedence.
bool is_newer(const SemanticVersion& offered, const SemanticVersion& running);

}  // namespace varnok::shell::desktop
