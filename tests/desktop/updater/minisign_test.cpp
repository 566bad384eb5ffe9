// The verifier against signatures the test makes itself with the release signer.
#include "desktop/updater/minisign.hpp"

#include "signing.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace varnok::shell::desktop {
namespace {

using release::base64;
using release::KeyPair;

// Holds one signer and one file to sign. Keys are made anew for each fixture, so a second fixture
// acts as a different signer with a different key id.
struct Fixture {
    testing::TempDir dir;
    KeyPair keys = release::new_key_pair();
    std::string artefact = dir / "varnok.tar.gz";
    Fixture() { testing::write_file(artefact, std::string(300000, 'v') + "release"); }
    std::string signature(bool legacy = false) const {
        // The file is read when this is called, so a case that alters the artefact has to take its
        // signature first.
        return release::signature_file(keys, artefact, "timestamp:1800000000\tfile:varnok.tar.gz", legacy);
    }
};

// Replaces the first `from` in `text`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The text must contain `from`: otherwise find gives npos and replace throws
    // std::out_of_range.
    return text.replace(text.find(from), from.size(), to);
}

struct Case {
    const char* name;
    // The Base64 of the signature file the updater is given; may change the artefact.
    std::function<std::string(Fixture&)> signature;
    const char* error;  // empty: it verifies
};

// Key and signature go through the same parsing as text from outside, and the first step that
// fails supplies the error. A case can therefore expect the message of one particular stage.
Result<void> verify(const Fixture& fixture, const std::string& signature_base64) {
    auto key = parse_public_key(base64(release::public_key_file(fixture.keys)));
    if (!key) return key.failure();
    auto signature = parse_signature(signature_base64);
    if (!signature) return signature.failure();
    return verify_file(*key, *signature, fixture.artefact);
}

TEST(MinisignVerifier, AcceptsOnlyAnIntactSignatureByTheBuiltInKey) {
    const Case cases[] = {
        {"good", [](Fixture& f) { return base64(f.signature()); }, ""},
        {"another key", [](Fixture&) {
             Fixture other;
             return base64(other.signature());
         }, "the signature was made with key"},
        {"another key under the same id", [](Fixture& f) {
             Fixture other;
             // Sharing the id gets the signature past the key id comparison, so the cryptographic
             // check has to refuse it. The error names the trusted comment, which shows that it is
             // checked before the file.
             other.keys.key_id = f.keys.key_id;
             testing::write_file(other.artefact, testing::read_file(f.artefact));
             return base64(other.signature());
         }, "the signature's trusted comment does not verify"},
        {"altered file", [](Fixture& f) {
             // Signing comes before the file is changed; the other way round the signature would
             // match the altered file.
             const std::string signature = base64(f.signature());
             testing::write_file(f.artefact, testing::read_file(f.artefact) + "!");
             return signature;
         }, "the signature does not match the downloaded file"},
        {"altered trusted comment", [](Fixture& f) {
             return base64(replaced(f.signature(), "file:varnok", "file:evil"));
         }, "the signature's trusted comment does not verify"},
        {"legacy form", [](Fixture& f) { return base64(f.signature(true)); }, "legacy form"},
        {"truncated", [](Fixture& f) {
             const std::string file = f.signature();
             return base64(file.substr(0, file.find("trusted comment: ")));
         }, "not a signature file"},
        {"shortened signature line", [](Fixture& f) {
             const std::string file = f.signature();
             const size_t line = file.find('\n') + 1;
             // Dropping 8 Base64 characters removes exactly 6 bytes. The line is still valid
             // Base64, so the length check is reached and not the decoding error.
             return base64(file.substr(0, line) + file.substr(line + 8));
         }, "the signature has the wrong length"},
        {"bad Base64", [](Fixture& f) { return base64(f.signature()) + "*"; }, "the signature is not valid Base64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        // The case runs before verify because it may change the artefact that verify then reads.
        const std::string signature = c.signature(fixture);
        const auto verified = verify(fixture, signature);
        if (*c.error == '\0') {
            EXPECT_TRUE(verified.ok()) << verified.error();
        } else {
            ASSERT_FALSE(verified.ok());
            EXPECT_NE(verified.error().find(c.error), std::string::npos) << verified.error();
        }
    }
}

TEST(MinisignVerifier, ReadsTheBuildSettingsKeyForm) {
    Fixture fixture;
    const std::string setting = base64(release::public_key_file(fixture.keys));
    // 152 characters are 38 groups of four, so the encoded key file is 112 to 114 bytes long.
    EXPECT_EQ(setting.size(), 152u);
    auto key = parse_public_key(setting);
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key->key, fixture.keys.public_key);
    // This is sound Base64 around a bad second line, so the refusal comes from the key itself and
    // not from the encoding.
    EXPECT_FALSE(parse_public_key(base64("untrusted comment: x\nnot a key\n")).ok());
}

}  // namespace
}  // namespace varnok::shell::desktop
