#pragma once
// Where the updater looks for releases and the key that every release must be
// signed with. Fixed when the program is built; never read from a file.

#include <string_view>

namespace varnok::context {

struct UpdaterSettings {
    std::string_view endpoint;    // the HTTPS address of the update manifest
    std::string_view public_key;  // the Base64 of the release key's public-key file
    // A file of certificate authorities to trust instead of the system's;
    // empty in a release (the system's are used).
    std::string_view certificate_authorities;
};

const UpdaterSettings& updater_settings();

}  // namespace varnok::context
