#include "base/os_error.hpp"

#include <cstring>

namespace varnok {

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* message = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

std::string os_failure(std::string_view what, int error_number) {
    std::string text(what);
    text += ": ";
    text += os_error_text(error_number);
    return text;
}

}  // namespace varnok
