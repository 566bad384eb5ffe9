// The update endpoint's manifest as the server sends it: read, its version compared with the
// running one, and its signature read.

#include "desktop/updater/minisign.hpp"
#include "desktop/updater/semantic_version.hpp"
#include "desktop/updater/update_manifest.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace varnok::shell::desktop;
    auto offer = parse_manifest(varnok::fuzzing::as_text(data, size));
    if (!offer) return 0;
    static const SemanticVersion running = *parse_version("0.19.1");
    if (auto offered = parse_version(offer->version)) (void)is_newer(*offered, running);
    (void)parse_signature(offer->signature);
    return 0;
}
