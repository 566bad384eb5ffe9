#include "host/env/adopt.hpp"

#include "platform/environment.hpp"

#include <gtest/gtest.h>

namespace varnok::env {
namespace {

struct AdoptCase {
    const char* name;
    std::vector<std::string> entries;
    std::string expected_path;
};

TEST(Adopt, AppendsTheUsersLocalBinOnceAndDropsEmptyEntries) {
    const AdoptCase cases[] = {
        {"no PATH", {"HOME=/home/a"}, "/home/a/.local/bin"},
        {"empty entries go", {"PATH=/x::/y:", "HOME=/home/a"}, "/x:/y:/home/a/.local/bin"},
        {"present with a trailing slash and a dot", {"PATH=/home/a/./.local/bin/:/usr/bin", "HOME=/home/a"},
         "/home/a/./.local/bin/:/usr/bin"},
        {"case matters", {"PATH=/home/A/.local/bin", "HOME=/home/a"}, "/home/A/.local/bin:/home/a/.local/bin"},
        {"no home adds nothing", {"PATH=/x::/y"}, "/x:/y"},
        {"empty home adds nothing", {"PATH=/x", "HOME="}, "/x"},
        {"a home with a colon cannot be written, PATH stays", {"PATH=/x::/y", "HOME=/odd:home"}, "/x::/y"},
    };
    for (const auto& test : cases) {
        platform::Environment environment(test.entries);
        const Adopted adopted = adopt(environment);
        EXPECT_EQ(environment.get("PATH"), test.expected_path) << test.name;
        EXPECT_FALSE(adopted.unanswered.has_value()) << test.name;
    }
}

}  // namespace
}  // namespace varnok::env
