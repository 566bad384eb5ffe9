#include "context/updater_settings.hpp"

// Written by the build from its settings: `endpoint`, `public_key` and
// `certificate_authorities` as text.
#include "context/updater_settings_values.hpp"

namespace varnok::context {

const UpdaterSettings& updater_settings() {
    static constexpr UpdaterSettings settings{updater_values::endpoint, updater_values::public_key,
                                              updater_values::certificate_authorities};
    return settings;
}

}  // namespace varnok::context
