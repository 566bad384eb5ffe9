#pragma once
// Signatures in the minisign format: Ed25519 over the BLAKE2b-512 hash of a
// file ("ED"), plus a global signature over the signature and its trusted
// comment. Legacy signatures over the raw file ("Ed") are refused.

#include "base/result.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnok::shell::desktop {

struct PublicKey {
    std::array<unsigned char, 8> key_id;
    std::array<unsigned char, 32> key;
};

struct Signature {
    std::array<unsigned char, 8> key_id;
    std::array<unsigned char, 64> signature;  // over the file's BLAKE2b-512 hash
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature;  // over signature + trusted comment
};

// A public key given as the Base64 of a whole public-key file (a comment line
// and the key line).
Result<PublicKey> parse_public_key(std::string_view base64_file);

// A signature given as the Base64 of a whole signature file.
Result<Signature> parse_signature(std::string_view base64_file);

// Checks that the signature was made by the key and that both of its
// signatures hold; the file is read in blocks, never whole.
Result<void> verify_file(const PublicKey& key, const Signature& signature, const std::string& path);

// The key id as minisign shows it: 16 upper-case hex digits, little-endian.
std::string key_id_text(const std::array<unsigned char, 8>& key_id);

}  // namespace varnok::shell::desktop
