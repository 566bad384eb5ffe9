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

// The line before the body: "length 1234\n", or "length unknown\n" when the
// server gave none.
inline std::string length_line(std::optional<uint64_t> length) {
    return "length " + (length ? std::to_string(*length) : std::string("unknown")) + "\n";
}

// The length a line (without its newline) gives; nothing when it is no length line.
inline std::optional<std::optional<uint64_t>> parse_length_line(std::string_view line) {
    if (!line.starts_with("length ")) return std::nullopt;
    line.remove_prefix(7);
    if (line == "unknown") return std::optional<uint64_t>();
    uint64_t length = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), length);
    if (error != std::errc() || end != line.data() + line.size() || line.empty()) return std::nullopt;
    return std::optional<uint64_t>(length);
}

}  // namespace varnok::transfer
