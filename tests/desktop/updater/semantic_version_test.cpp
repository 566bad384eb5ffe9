#include "desktop/updater/semantic_version.hpp"

#include <gtest/gtest.h>

namespace varnok::shell::desktop {
namespace {

TEST(SemanticVersion, OnlyAStrictlyLaterReleaseIsNewer) {
    struct Case {
        const char* offered;
        const char* running;
        bool newer;
    } cases[] = {
        {"0.20.0", "0.19.1", true},   {"0.19.2", "0.19.1", true},   {"1.0.0", "0.99.99", true},
        {"0.19.1", "0.19.1", false},  {"0.19.0", "0.19.1", false},  {"0.9.9", "0.19.1", false},
        {"0.19.10", "0.19.9", true},  {"0.20.0-beta.1", "0.19.1", true},
        {"0.19.1-rc.1", "0.19.1", false},  {"0.19.1", "0.19.1-rc.1", true},
        {"0.20.0-beta.2", "0.20.0-beta.10", false}, {"0.20.0-beta", "0.20.0-alpha", true},
        {"0.20.0-beta.1", "0.20.0-beta", true},      {"0.20.0-1", "0.20.0-alpha", false},
        {"0.19.1+build.5", "0.19.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " over " + c.running);
        auto offered = parse_version(c.offered);
        auto running = parse_version(c.running);
        ASSERT_TRUE(offered.ok() && running.ok());
        EXPECT_EQ(is_newer(*offered, *running), c.newer);
    }
}

TEST(SemanticVersion, RefusesWhatIsNoVersion) {
    for (const char* text : {"", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+",
                             "1.2.3-a..b", "99999999999999999999.0.0"}) {
        SCOPED_TRACE(text);
        auto version = parse_version(text);
        ASSERT_FALSE(version.ok());
        EXPECT_EQ(version.error(), std::string("not a version: ") + text);
    }
}

}  // namespace
}  // namespace varnok::shell::desktop
