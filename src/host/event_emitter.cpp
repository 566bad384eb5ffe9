/*
 * Checks an event name byte by byte, stopping at the first refusal.
 */
#include "host/event_emitter.hpp"

#include <cctype>

namespace varnok::host {

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    // Unsigned, since a negative char passed to std::isalnum can be undefined behaviour.
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
    }
    return true;
}

}  // namespace varnok::host
