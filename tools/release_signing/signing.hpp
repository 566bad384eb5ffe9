#pragma once
// Making release key pairs and signing release artefacts in the format the
// updater verifies: minisign files, the file's BLAKE2b-512 hash signed with
// Ed25519 ("ED"), and a global signature over that and the trusted comment.

#include <array>
#include <string>

namespace varnok::release {

struct KeyPair {
    std::array<unsigned char, 8> key_id;
    std::array<unsigned char, 32> public_key;
    std::array<unsigned char, 64> secret_key;
};

KeyPair new_key_pair();

// The public-key file's text, and its Base64: the updater's key setting.
std::string public_key_file(const KeyPair& keys);
// The secret-key file's text, unencrypted; `read_secret_key_file` reads it back.
std::string secret_key_file(const KeyPair& keys);
// Throws std::runtime_error when the text is not such a file.
KeyPair read_secret_key_file(const std::string& text);

// The signature file's text for the file at `path`. `legacy` signs the raw
// file ("Ed"), which the updater refuses; only tests ask for it.
std::string signature_file(const KeyPair& keys, const std::string& path, const std::string& trusted_comment,
                           bool legacy = false);

std::string base64(const std::string& bytes);

}  // namespace varnok::release
