#pragma once
// Decompresses one Brotli stream (RFC 7932) into a new buffer.

#include <optional>
#include <span>
#include <string>

namespace varnok::page_access {

// Nothing when the stream is damaged or truncated.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> stream);

}  // namespace varnok::page_access
