#include "base/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace varnok {
namespace {

TEST(OsError, NamesWhatFailedTheSystemMessageAndTheNumber) {
    EXPECT_EQ(os_failure("/x/y", ENOENT), "/x/y: No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace varnok
