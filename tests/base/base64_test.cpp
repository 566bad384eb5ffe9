#include "base/base64.hpp"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(Base64, WritesEveryGroupAndPadsTheLastOne) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe\x80\x7f", 5), "AP/+gH8="},  // bytes past ASCII and NUL
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(base64_text(bytes), text) << bytes;
}

}  // namespace
}  // namespace varnok
