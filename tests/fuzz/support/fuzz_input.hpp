#pragma once
// What the fuzz targets share: the input as text, and as a file descriptor that reads it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace varnok::fuzzing {

inline std::string_view as_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The first line (without its line feed) and the rest after it.
std::pair<std::string_view, std::string_view> first_line(std::string_view text);

// A file descriptor at the start of an anonymous file holding the bytes; the caller closes it.
int readable_file(std::string_view bytes);

// Replaces the file's whole content.
void write_whole_file(const char* path, std::string_view bytes);

}  // namespace varnok::fuzzing
