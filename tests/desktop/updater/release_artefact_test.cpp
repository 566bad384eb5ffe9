/*
 * Checks how a release file is named and how a signature's comment is held to that name. The
 * comment is read as fields separated by tabs, and one of them must be a file: field equal to the
 * expected name. This ties a signature to one version, so a valid signature for another release is
 * refused.
 */
#include "desktop/updater/release_artefact.hpp"

#include <gtest/gtest.h>

namespace varnok::shell::desktop {
namespace {

TEST(ReleaseArtefact, IsNamedForItsVersionAndInstallKind) {
    EXPECT_EQ(artefact_name("0.99.0", ""), "varnok-0.99.0.tar.gz");
    EXPECT_EQ(artefact_name("1.0.0-beta.2", "appimage"), "varnok-1.0.0-beta.2.AppImage");
}

// Names are compared whole, so a longer name with the right beginning fails. An empty file: field
// counts as a wrong name, while no such field, or two of them, counts as naming no release.
TEST(ReleaseArtefact, TheSignatureMustNameTheArtefactOfTheVersionOffered) {
    struct Case {
        const char* comment;
        const char* refusal;  // empty when accepted
    } cases[] = {
        {"file:varnok-0.99.0.tar.gz", ""},
        {"timestamp:1800000000\tfile:varnok-0.99.0.tar.gz", ""},
        {"file:varnok-0.99.0.tar.gz\thashed", ""},
        // A genuinely signed older release offered as the newer one.
        {"timestamp:1800000000\tfile:varnok-0.1.0.tar.gz",
         "the signature is for varnok-0.1.0.tar.gz, not for varnok-0.99.0.tar.gz"},
        {"file:varnok-0.99.0-rc.1.tar.gz", "the signature is for varnok-0.99.0-rc.1.tar.gz, not for varnok-0.99.0.tar.gz"},
        {"file:varnok-0.99.0.tar.gz.old", "the signature is for varnok-0.99.0.tar.gz.old, not for varnok-0.99.0.tar.gz"},
        {"file:", "the signature is for , not for varnok-0.99.0.tar.gz"},
        {"timestamp:1800000000", "the signature does not name the release it signs"},
        {"", "the signature does not name the release it signs"},
        {"varnok-0.99.0.tar.gz", "the signature does not name the release it signs"},
        {"file:varnok-0.99.0.tar.gz\tfile:varnok-0.1.0.tar.gz", "the signature does not name the release it signs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        const auto checked = check_signed_artefact(c.comment, "varnok-0.99.0.tar.gz");
        if (*c.refusal == '\0') {
            EXPECT_TRUE(checked.ok()) << checked.error();
        } else {
            ASSERT_FALSE(checked.ok());
            // The whole message is compared, so both names must appear in the right order.
            EXPECT_EQ(checked.error(), c.refusal);
        }
    }
}

}  // namespace
}  // namespace varnok::shell::desktop
