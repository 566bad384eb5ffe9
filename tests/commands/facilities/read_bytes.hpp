#pragma once
// What the fs facility's reads answer: a file's bytes as an array of numbers.

#include "base/json.hpp"

#include <string>

namespace varnok::testing {

inline std::string text_of(const Json& bytes) {
    std::string text;
    for (const auto& byte : bytes) text += static_cast<char>(byte.get<int>());
    return text;
}

}  // namespace varnok::testing
