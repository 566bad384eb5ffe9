#include "page_access/accelerator.hpp"

#include <gtest/gtest.h>

namespace varnok::page_access {
namespace {

TEST(Accelerator, WrittenForTheKeyGrabber) {
    struct Case {
        const char* accelerator;
        const char* expected;  // or the error text
        bool ok;
    } cases[] = {
        {"CommandOrControl+Alt+Shift+N", "<Ctrl><Alt><Shift>N", true},
        {"CmdOrCtrl+Q", "<Ctrl>Q", true},
        {"ctrl+shift+f12", "<Ctrl><Shift>F12", true},
        {"Super+Space", "<Super>space", true},
        {"Alt+7", "<Alt>7", true},
        {"Control+CmdOrCtrl+k", "<Ctrl>K", true},
        {"N", "N", true},
        {"", "invalid accelerator: ", false},
        {"Ctrl+", "invalid accelerator: Ctrl+", false},
        {"Hyper+N", "unsupported modifier in accelerator: Hyper", false},
        {"Ctrl+F25", "unsupported key in accelerator: F25", false},
        {"Ctrl+Shift", "unsupported key in accelerator: Shift", false},
    };
    for (const auto& c : cases) {
        auto converted = x11_accelerator(c.accelerator);
        ASSERT_EQ(converted.ok(), c.ok) << c.accelerator;
        EXPECT_EQ(c.ok ? *converted : converted.error(), c.expected) << c.accelerator;
    }
}

// The portal's trigger lists modifiers in its own order whatever order the page wrote, and names
// a letter by its unshifted symbol, so Shift+N is not read as the shifted N.
TEST(Accelerator, WrittenAsThePortalsPreferredTrigger) {
    struct Case {
        const char* accelerator;
        const char* expected;  // or the error text
        bool ok;
    } cases[] = {
        {"CommandOrControl+Alt+Shift+N", "CTRL+ALT+SHIFT+n", true},
        {"Shift+Alt+Ctrl+N", "CTRL+ALT+SHIFT+n", true},
        {"Super+Space", "LOGO+space", true},
        {"Ctrl+Shift+F12", "CTRL+SHIFT+F12", true},
        {"Alt+PageUp", "ALT+Page_Up", true},
        {"Ctrl+Ctrl+7", "CTRL+7", true},
        {"Hyper+N", "unsupported modifier in accelerator: Hyper", false},
        {"Ctrl+", "invalid accelerator: Ctrl+", false},
    };
    for (const auto& c : cases) {
        auto converted = portal_trigger(c.accelerator);
        ASSERT_EQ(converted.ok(), c.ok) << c.accelerator;
        EXPECT_EQ(c.ok ? *converted : converted.error(), c.expected) << c.accelerator;
    }
}

}  // namespace
}  // namespace varnok::page_access
