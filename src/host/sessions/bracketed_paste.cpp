/*
 * Text is wrapped in paste markers only after paste_safe has stripped markers out of it.
 */
#include "host/sessions/bracketed_paste.hpp"

namespace varnok::host {
namespace {

constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";

}  // namespace

std::string paste_safe(std::string_view text) {
    std::string safe(text);
    // One pass is not enough: taking the inner marker out of ESC "[20" ESC "[200~" "0~" joins its
    // halves into a new one.
    for (bool removed = true; removed;) {
        removed = false;
        for (auto marker : {paste_start, paste_end}) {
            for (size_t at = safe.find(marker); at != std::string::npos; at = safe.find(marker, at)) {
                safe.erase(at, marker.size());
                removed = true;
            }
        }
    }
    return safe;
}

std::string bracketed_paste(std::string_view text) {
    return std::string(paste_start) + paste_safe(text) + std::string(paste_end);
}

}  // namespace varnok::host
