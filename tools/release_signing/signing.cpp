/*
 * Builds and reads minisign-style key and signature texts with libsodium. Each record is put
 * together as raw bytes in a fixed order, then written as one Base64 line under a comment line.
 * Signing hashes the artefact, signs the hash, then signs that signature together with the trusted
 * comment, so neither can be swapped alone. Reading a secret key back depends on the same byte
 * order that writing used, so the two must change together.
 */
#include "signing.hpp"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace varnok::release {
namespace {

using Bytes = std::vector<unsigned char>;

// sodium_init returns 1 when the library is already running, so only a negative result is a
// failure and repeated calls do no harm.
void initialise() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

std::string key_id_text(const std::array<unsigned char, 8>& key_id) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // Runs from the last byte to the first, as for a little-endian number: bytes 01 02 03 04 05 06
    // 07 08 give "0807060504030201".
    for (size_t i = key_id.size(); i-- > 0;) {
        text += digits[key_id[i] >> 4];
        text += digits[key_id[i] & 15];
    }
    return text;
}

std::string base64_of(const unsigned char* data, size_t length) {
    // The encoded length counts a terminating NUL, which the resize below cuts off: 3 bytes need 5
    // characters here and leave 4.
    std::string text(sodium_base64_encoded_len(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, length, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string base64_of(const Bytes& bytes) { return base64_of(bytes.data(), bytes.size()); }

Bytes decode(const std::string& text) {
    Bytes bytes(text.size());
    size_t length = 0;
    // With no characters to ignore and no end pointer, the whole text must be Base64; a stray
    // blank or carriage return makes it fail.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        throw std::runtime_error("not Base64");
    }
    bytes.resize(length);
    return bytes;
}

template <size_t N>
void append(Bytes& bytes, const std::array<unsigned char, N>& part) {
    bytes.insert(bytes.end(), part.begin(), part.end());
}

// Literals such as "Ed" come here, so their terminating NUL is not appended.
void append(Bytes& bytes, std::string_view part) { bytes.insert(bytes.end(), part.begin(), part.end()); }

Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Read in blocks, so a large release is never held whole.
Bytes blake2b_512_of_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 64);
    std::vector<char> block(1 << 20);
    // The last, short block makes read fail yet still leaves a count, so the second condition gets
    // it hashed. An empty file skips the loop and gives the hash of no bytes.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                  static_cast<size_t>(in.gcount()));
    }
    Bytes hash(64);
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

std::array<unsigned char, 64> sign(const KeyPair& keys, const Bytes& message) {
    std::array<unsigned char, 64> signature;
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), keys.secret_key.data());
    return signature;
}

// The secret-key file's checksum: BLAKE2b-256 of algorithm, key id and secret key.
std::array<unsigned char, 32> key_checksum(const KeyPair& keys) {
    Bytes input;
    append(input, "Ed");
    append(input, keys.key_id);
    append(input, keys.secret_key);
    std::array<unsigned char, 32> checksum;
    crypto_generichash(checksum.data(), checksum.size(), input.data(), input.size(), nullptr, 0);
    return checksum;
}

}  // namespace

KeyPair new_key_pair() {
    initialise();
    KeyPair keys;
    crypto_sign_keypair(keys.public_key.data(), keys.secret_key.data());
    randombytes_buf(keys.key_id.data(), keys.key_id.size());
    return keys;
}

std::string public_key_file(const KeyPair& keys) {
    Bytes line;
    append(line, "Ed");
    append(line, keys.key_id);
    append(line, keys.public_key);
    return "untrusted comment: minisign public key " + key_id_text(keys.key_id) + "\n" + base64_of(line) + "\n";
}

std::string secret_key_file(const KeyPair& keys) {
    // Algorithm, no key derivation (the file is not encrypted), checksum kind,
    // an unused salt and limits, then the key id, the key and its checksum.
    Bytes line;
    append(line, "Ed");
    line.insert(line.end(), {0, 0});
    append(line, "B2");
    // Salt 32, two limits of 8 each: 48 zero bytes that keep the key id at offset 54.
    line.insert(line.end(), 32 + 8 + 8, 0);
    append(line, keys.key_id);
    append(line, keys.secret_key);
    append(line, key_checksum(keys));
    return "untrusted comment: varnok release secret key\n" + base64_of(line) + "\n";
}

KeyPair read_secret_key_file(const std::string& text) {
    initialise();
    const size_t first_end = text.find('\n');
    const size_t second_end = text.find('\n', first_end + 1);
    if (first_end == std::string::npos) throw std::runtime_error("not a secret key file");
    // Without a second newline the count is larger than what remains and substr stops at the end
    // of the text, so the final newline is optional.
    const Bytes line = decode(text.substr(first_end + 1, second_end - first_end - 1));
    // The sizes add up to 158 bytes. The key id starts at 6 + 48 = 54, the secret key at 54 + 8 =
    // 62 and the checksum at 62 + 64 = 126, the offsets used below.
    if (line.size() != 2 + 2 + 2 + 48 + 8 + 64 + 32 || std::memcmp(line.data(), "Ed\0\0B2", 6) != 0) {
        throw std::runtime_error("not an unencrypted secret key file");
    }
    KeyPair keys;
    std::memcpy(keys.key_id.data(), line.data() + 54, 8);
    std::memcpy(keys.secret_key.data(), line.data() + 62, 64);
    // The file does not store the public key as a field of its own; it is taken from the secret
    // key.
    crypto_sign_ed25519_sk_to_pk(keys.public_key.data(), keys.secret_key.data());
    // The checksum is computed from the key id and secret key just copied, so both must be filled
    // in first.
    if (std::memcmp(key_checksum(keys).data(), line.data() + 126, 32) != 0) {
        throw std::runtime_error("the secret key file's checksum does not match");
    }
    return keys;
}

std::string signature_file(const KeyPair& keys, const std::string& path, const std::string& trusted_comment,
                           bool legacy) {
    initialise();
    const auto signature = sign(keys, legacy ? read_all(path) : blake2b_512_of_file(path));
    Bytes line;
    // The tag has to match what was signed: "Ed" for the file's own bytes, "ED" for their 64-byte
    // hash.
    append(line, legacy ? "Ed" : "ED");
    append(line, keys.key_id);
    append(line, signature);
    Bytes global_input;
    // The raw 64 signature bytes go in, not their Base64, followed by the comment without its
    // "trusted comment: " prefix or newline.
    append(global_input, signature);
    append(global_input, trusted_comment);
    const auto global = sign(keys, global_input);
    return "untrusted comment: signature from varnok release key\n" + base64_of(line) + "\ntrusted comment: " +
           trusted_comment + "\n" + base64_of(global.data(), global.size()) + "\n";
}

// Encodes the bytes as they come, so a key or signature text that already holds Base64 lines is
// encoded a second time as a whole.
std::string base64(const std::string& bytes) {
    return base64_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace varnok::release
