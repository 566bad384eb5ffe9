#pragma once
// Which release a signature vouches for. The signature covers the artefact's
// bytes and its trusted comment, which names the artefact's file
// ("file:varnok-X.Y.Z.tar.gz", tab-separated from minisign's other fields), so
// the comment is what ties those bytes to a version: a genuinely signed older
// release offered under a newer version is refused by it.

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace varnok::shell::desktop {

// The file a release of `version` is published under for a copy of this
// install kind ("" for an unpacked copy, "appimage").
std::string artefact_name(std::string_view version, std::string_view install_kind);

// Refuses a trusted comment that does not name exactly `artefact`.
Result<void> check_signed_artefact(std::string_view trusted_comment, std::string_view artefact);

}  // namespace varnok::shell::desktop
