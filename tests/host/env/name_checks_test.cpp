/*
 * Runs accepted and refused names through the two name checks. An accepted path component comes
 * back unchanged, and a refusal quotes the name in its error.
 */
#include "host/env/name_checks.hpp"

#include <gtest/gtest.h>

namespace varnok::env {
namespace {

TEST(NameChecks, PathComponents) {
    for (const char* accepted : {"card-1", "a.b", ".", "A_1", "assistant", "_project"}) {
        auto checked = check_path_component("card id", accepted);
        ASSERT_TRUE(checked.ok()) << accepted;
        EXPECT_EQ(*checked, accepted);
    }
    // A single dot passes above, but two in a row are refused wherever they stand; the \xC3\xA9
    // bytes stand for non-ASCII letters.
    for (const char* refused : {"", "-a", "..", "a..b", "x..", "a/b", "a b", "caf\xC3\xA9", "a\\b"}) {
        auto checked = check_path_component("card id", refused);
        ASSERT_FALSE(checked.ok()) << refused;
        // The caller's label becomes part of the message, as in "not a card id: -a".
        EXPECT_EQ(checked.error(), std::string("not a card id: ") + refused);
    }
}

TEST(NameChecks, EnvironmentVariableNames) {
    for (const char* accepted : {"_X1", "PATH", "a"}) EXPECT_TRUE(check_env_name(accepted).ok()) << accepted;
    for (const char* refused : {"", "1X", "A-B", "A B", "A=B"}) {
        auto checked = check_env_name(refused);
        ASSERT_FALSE(checked.ok()) << refused;
        EXPECT_EQ(checked.error(), std::string("not an environment variable name: ") + refused);
    }
}

}  // namespace
}  // namespace varnok::env
