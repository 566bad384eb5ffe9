#pragma once
// What the desktop program and `varnok --https-transfer` say to each other. The
// two can come from different releases (a package upgraded under a running
// program gives it the new transfer library), so this stays as it is.
//
// The arguments: the mode's, then the address, the largest body in bytes, and
// the file of certificate authorities (empty for the system's). Standard output
// carries the length line, then the body. A failure is a line on standard error
// and a non-zero exit.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::transfer {

inline constexpr const char* mode_argument = "--https-transfer";
inline constexpr const char* library = "libvarnok-transfer.so";
inline constexpr const char* entry = "varnok_https_transfer";

inline constexpr std::string_view length_prefix = "length ";
inline constexpr std::string_view unknown_length = "unknown";

// A count of bytes in decimal digits, the whole text; nothing for anything else.
inline std::optional<uint64_t> parse_count(std::string_view text) {
    uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return count;
}

// The line before the body: "length 1234\n", or "length unknown\n" when the
// server gave none.
inline std::string length_line(std::optional<uint64_t> length) {
    return std::string(length_prefix) + (length ? std::to_string(*length) : std::string(unknown_length)) + "\n";
}

// The length a line (without its newline) gives; nothing when it is no length line.
inline std::optional<std::optional<uint64_t>> parse_length_line(std::string_view line) {
    if (!line.starts_with(length_prefix)) return std::nullopt;
    line.remove_prefix(length_prefix.size());
    if (line == unknown_length) return std::optional<uint64_t>();
    auto length = parse_count(line);
    if (!length) return std::nullopt;
    return length;
}

}  // namespace varnok::transfer
