// A signature as a manifest carries it (the Base64 of a whole signature file), read and checked
// against the release key over a small downloaded file; and the same text read as a public key.

#include "desktop/updater/minisign.hpp"
#include "support/fuzz_input.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>

namespace {

using namespace varnok::shell::desktop;

// A key made for the seeds (tests/fuzz/desktop/updater/minisign_seeds), so a seed's signature verifies.
constexpr std::string_view seed_key = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgM0E0OTA2RTA5NTY2REE3MwpSV1J6Mm1hVjRBWkpPbGg5YmRhb09neWZBVTRsLzllTHFyYnk1eFlWMkVpdHVVWHlQOTNkU2ZiZQo=";

struct Download {
    varnok::testing::TempDir folder;
    std::string path = folder / "artefact";
    Download() { varnok::fuzzing::write_whole_file(path.c_str(), "release artefact\n"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Download download;
    static const PublicKey key = *parse_public_key(seed_key);
    const std::string_view text = varnok::fuzzing::as_text(data, size);
    if (auto signature = parse_signature(text)) {
        (void)verify_file(key, *signature, download.path);
        (void)key_id_text(signature->key_id);
    }
    (void)parse_public_key(text);
    return 0;
}
