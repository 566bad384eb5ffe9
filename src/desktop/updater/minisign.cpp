/*
 * Parses minisign public keys and signatures and checks a file against them with libsodium. Both
 * inputs are Base64 twice over: the outer layer wraps a whole text file, whose key and signature
 * lines are Base64 again. Parsing checks the form, lengths and algorithm only; verify_file does
 * the cryptography, first over the trusted comment and then over the file's hash. The trusted
 * comment may be relied on only after verify_file has succeeded.
 */
#include "desktop/updater/minisign.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace varnok::shell::desktop {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
// "ED": the signature is over the file's BLAKE2b-512 hash; "Ed" is the legacy
// form over the raw file, which would need the whole file in memory.
constexpr std::string_view hashed_algorithm = "ED";
constexpr std::string_view legacy_algorithm = "Ed";
constexpr size_t hash_bytes = 64;
constexpr size_t read_block = 1 << 20;

Result<std::vector<unsigned char>> decode_base64(std::string_view text, std::string_view what) {
    // Four characters decode to at most three bytes, and the 3 spare bytes cover the rounding: 56
    // characters give room for 45 bytes, of which a key line fills 42.
    std::vector<unsigned char> bytes(text.size() * 3 / 4 + 3);
    size_t length = 0;
    const char* end = nullptr;
    // With no characters to ignore, even a line end inside the text is refused. Because `end` is
    // passed, decoding may stop early and still report success, so the caller must also see that
    // it reached the end of the text.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return fail(std::string(what) + " is not valid Base64");
    }
    bytes.resize(length);
    return bytes;
}

// The lines of a file's text, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them. A final line end adds no empty line:
    // "a\r\nb\n" gives "a" and "b".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

Result<std::string> decoded_file(std::string_view base64_file, std::string_view what) {
    auto bytes = decode_base64(base64_file, what);
    if (!bytes) return bytes.failure();
    return std::string(bytes->begin(), bytes->end());
}

// Decodes a line and insists on its exact size, which is what lets the callers copy from fixed
// offsets without further checks.
Result<std::vector<unsigned char>> key_line(std::string_view line, size_t size, std::string_view what) {
    auto bytes = decode_base64(line, what);
    if (!bytes) return bytes.failure();
    if (bytes->size() != size) return fail(std::string(what) + " has the wrong length");
    return bytes;
}

Result<void> check_algorithm(const std::vector<unsigned char>& bytes) {
    // key_line has already fixed the size, so the two bytes are there. The two algorithm names
    // differ only in the case of the second letter.
    const std::string_view algorithm(reinterpret_cast<const char*>(bytes.data()), 2);
    if (algorithm == legacy_algorithm) return fail("the signature is in the legacy form, which is not accepted");
    if (algorithm != hashed_algorithm) return fail("the signature's algorithm is not supported");
    return {};
}

Result<std::array<unsigned char, hash_bytes>> hash_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(os_failure(path, errno));
    crypto_generichash_state state;
    // No key and 64 bytes of output make this plain BLAKE2b-512, the hash that "ED" signatures
    // cover.
    crypto_generichash_init(&state, nullptr, 0, hash_bytes);
    std::vector<unsigned char> block(read_block);
    ssize_t count;
    while ((count = read(fd, block.data(), block.size())) != 0) {
        // An interrupted read has consumed nothing, so it is simply tried again; only a count of 0
        // ends the loop.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            close(fd);
            return fail(os_failure(path, error));
        }
        crypto_generichash_update(&state, block.data(), static_cast<size_t>(count));
    }
    close(fd);
    std::array<unsigned char, hash_bytes> hash;
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64_file) {
    auto text = decoded_file(base64_file, "the public key");
    if (!text) return text.failure();
    const auto lines = lines_of(*text);
    if (lines.size() < 2 || !lines[0].starts_with(untrusted_prefix)) return fail("the public key is not a key file");
    // The line holds 2 bytes of algorithm, 8 of key id and 32 of key, 42 in all, so the key starts
    // at offset 10.
    auto bytes = key_line(lines[1], 2 + 8 + 32, "the public key");
    if (!bytes) return bytes.failure();
    // Key files carry "Ed" even when their signatures are of the hashed "ED" form, so the legacy
    // name is the right one here.
    if (std::memcmp(bytes->data(), legacy_algorithm.data(), 2) != 0) return fail("the public key is not an Ed25519 key");
    PublicKey key;
    std::memcpy(key.key_id.data(), bytes->data() + 2, key.key_id.size());
    std::memcpy(key.key.data(), bytes->data() + 10, key.key.size());
    return key;
}

Result<Signature> parse_signature(std::string_view base64_file) {
    auto text = decoded_file(base64_file, "the signature");
    if (!text) return text.failure();
    const auto lines = lines_of(*text);
    // Four lines are needed: untrusted comment, signature, trusted comment, global signature. The
    // count is tested first, so the indexing stays in range.
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
        return fail("the signature is not a signature file");
    }
    auto bytes = key_line(lines[1], 2 + 8 + 64, "the signature");
    if (!bytes) return bytes.failure();
    if (auto algorithm = check_algorithm(*bytes); !algorithm) return algorithm.failure();
    auto global = key_line(lines[3], 64, "the signature's global signature");
    if (!global) return global.failure();
    Signature signature;
    std::memcpy(signature.key_id.data(), bytes->data() + 2, signature.key_id.size());
    std::memcpy(signature.signature.data(), bytes->data() + 10, signature.signature.size());
    // The prefix and line end are left out because the global signature covers only the text
    // between them; one byte more or less here would make it fail.
    signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    std::memcpy(signature.global_signature.data(), global->data(), global->size());
    return signature;
}

Result<void> verify_file(const PublicKey& key, const Signature& signature, const std::string& path) {
    if (sodium_init() < 0) return fail("the signature library could not start");
    // Comparing ids first gives a message naming both keys, where the check below could only say
    // that it failed.
    if (signature.key_id != key.key_id) {
        return fail("the signature was made with key " + key_id_text(signature.key_id) + ", not with key " +
                    key_id_text(key.key_id));
    }
    // The global signature covers the 64 signature bytes followed directly by the comment, which
    // binds the comment to this one signature. It is checked before the file is read.
    std::vector<unsigned char> signed_comment(signature.signature.begin(), signature.signature.end());
    signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                    key.key.data()) != 0) {
        return fail("the signature's trusted comment does not verify");
    }
    auto hash = hash_file(path);
    if (!hash) return hash.failure();
    if (crypto_sign_verify_detached(signature.signature.data(), hash->data(), hash->size(), key.key.data()) != 0) {
        return fail("the signature does not match the downloaded file");
    }
    return {};
}

std::string key_id_text(const std::array<unsigned char, 8>& key_id) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // The id is stored lowest byte first, so it is walked from the end: bytes 01 02 ... 08 read
    // "0807060504030201".
    for (size_t i = key_id.size(); i-- > 0;) {
        text += digits[key_id[i] >> 4];
        text += digits[key_id[i] & 15];
    }
    return text;
}

}  // namespace varnok::shell::desktop
