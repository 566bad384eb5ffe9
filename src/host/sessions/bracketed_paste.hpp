#pragma once
// Text typed into an agent's terminal as one bracketed paste.

#include <string>
#include <string_view>

namespace varnok::host {

// The text as it goes inside a bracketed paste: with every start and end of
// paste marker taken out, so the text cannot end the paste early and have
// the rest typed as keys.
std::string paste_safe(std::string_view text);

// The paste's start marker, the safe text, and its end marker.
std::string bracketed_paste(std::string_view text);

}  // namespace varnok::host
