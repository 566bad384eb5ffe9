#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace varnok {
namespace {

struct LossyCase {
    std::string input;
    std::string expected;
};

const std::string fffd = "\xEF\xBF\xBD";

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidPart) {
    const LossyCase cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"cut \xE2\x82", "cut " + fffd},          // a truncated three-byte sequence is one replacement
        {"\xE2\x82" "A", fffd + "A"},
        {"\xC0\xAF", fffd + fffd},                // overlong forms are never valid
        {"\xED\xA0\x80", fffd + fffd + fffd},     // surrogates are not characters
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(utf8_lossy(input), expected) << input;
        EXPECT_EQ(is_valid_utf8(input), input == expected) << input;
    }
}

}  // namespace
}  // namespace varnok
