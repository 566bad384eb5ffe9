#pragma once
// Bytes written as base64 text (RFC 4648, with padding): how a large byte answer
// reaches the page, where a text literal costs a fraction of an array of numbers.

#include <string>
#include <string_view>

namespace varnok {

std::string base64_text(std::string_view bytes);

}  // namespace varnok
