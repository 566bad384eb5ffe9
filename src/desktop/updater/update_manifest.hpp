#pragma once
// The update endpoint's manifest: one JSON document naming the latest release
// and, per platform, where its artefact lies and its signature.

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace varnok::shell::desktop {

// The platform this build's artefacts are listed under.
inline constexpr std::string_view update_platform = "linux-x86_64";

struct ReleaseOffer {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;
    std::string signature;  // Base64 of the artefact's whole signature file
};

Result<ReleaseOffer> parse_manifest(std::string_view text);

}  // namespace varnok::shell::desktop
