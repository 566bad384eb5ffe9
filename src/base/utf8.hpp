#pragma once
// UTF-8 checks and the lossy decoding used for every outside program's output
// and every path shown as text: invalid sequences become U+FFFD.

#include <string>
#include <string_view>

namespace varnok {

bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal invalid subsequence with U+FFFD, the way the usual
// lossy decoders do, so a text read twice decodes the same.
std::string utf8_lossy(std::string_view bytes);

}  // namespace varnok
