#include "base/json.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace varnok {
namespace {

// Indexing a const object by a key it lacks must fail loudly: the library would otherwise read
// past the object's storage and answer whatever lies there (a flag read as true, say).
TEST(Json, ConstReadOfAMissingKeyThrows) {
    const Json options = {{"read", true}};
    EXPECT_TRUE(options["read"].get<bool>());
    EXPECT_THROW((void)options["truncate"], std::logic_error);
}

}  // namespace
}  // namespace varnok
