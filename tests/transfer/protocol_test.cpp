/*
 * Checks that length lines survive a round trip through writer and parser, and that malformed ones
 * are refused.
 */
#include "transfer/protocol.hpp"

#include <gtest/gtest.h>

namespace varnok::transfer {
namespace {

TEST(TransferProtocol, ALengthLineReadsBackAsTheLengthItGave) {
    for (const std::optional<uint64_t> length : {std::optional<uint64_t>(0), std::optional<uint64_t>(1234567890123),
                                                 std::optional<uint64_t>(UINT64_MAX), std::optional<uint64_t>()}) {
        std::string line = length_line(length);
        ASSERT_EQ(line.back(), '\n');
        line.pop_back();
        // The outer optional says whether the line parsed, the inner one whether it gave a length;
        // an empty inner value must not read back as a refusal.
        EXPECT_EQ(parse_length_line(line), std::optional<std::optional<uint64_t>>(length)) << line;
    }
}

TEST(TransferProtocol, RefusesWhatIsNoLengthLine) {
    // 18446744073709551616 is UINT64_MAX + 1, so it must be refused, not wrapped to 0.
    for (const char* line : {"", "length", "length ", "length -1", "length 12x", "length 1 2", "length  12", "Length 12",
                             "length 18446744073709551616", "length unknownx", "body bytes"}) {
        EXPECT_EQ(parse_length_line(line), std::nullopt) << line;
    }
}

}  // namespace
}  // namespace varnok::transfer
