// The updater settings of the self-update test's variant of the desktop library: the key pair and
// certificate authority the build made for the test, and the test's own server on 127.0.0.1, on
// the port the test picked when it ran (VARNOK_E2E_UPDATE_PORT), so that runs side by side on one
// machine never meet.
#include "context/updater_settings.hpp"

#include "context/updater_settings_values.hpp"

#include <cstdlib>
#include <string>

namespace varnok::context {

const UpdaterSettings& updater_settings() {
    static const std::string endpoint = [] {
        const char* port = std::getenv("VARNOK_E2E_UPDATE_PORT");
        return port ? "https://127.0.0.1:" + std::string(port) + "/updates/latest.json" : std::string();
    }();
    static const UpdaterSettings settings{endpoint, updater_values::public_key, updater_values::certificate_authorities};
    return settings;
}

}  // namespace varnok::context
