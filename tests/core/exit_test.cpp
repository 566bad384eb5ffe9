/*
 * Runs an Application on an ImmediateLoop and reads the loop's quit status, which stays unset
 * after a request without a code and becomes 3 after one with it.
 */
#include "core/application.hpp"

#include "support/immediate_loop.hpp"

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

TEST(Exit, ARequestWithoutACodeIsRefusedAndOneWithACodeEndsTheLoop) {
    testing::ImmediateLoop loop;
    Application app(loop, "/home/tester");

    app.request_exit(std::nullopt);
    EXPECT_FALSE(loop.quit_status.has_value());

    app.request_exit(3);
    EXPECT_EQ(loop.quit_status, 3);
}

}  // namespace
}  // namespace varnok::core
