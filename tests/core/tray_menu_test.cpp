/*
 * Compares the tray's menu and title, in the normal state and while a quit waits for agents, with
 * expected text. The menu is flattened to lines first, so a failure shows the whole menu.
 */
#include "core/tray_menu.hpp"

#include "support/temp_dir.hpp"

#include <filesystem>

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

// An item becomes `id|label|on or off|accelerator`; without an accelerator the line ends in a bar.
std::string describe(const TrayMenu& menu) {
    std::string text;
    for (const auto& item : menu) {
        if (item.separator) {
            text += "---\n";
            continue;
        }
        text += item.id + "|" + item.label + "|" + (item.enabled ? "on" : "off") + "|" + item.accelerator + "\n";
    }
    return text;
}

TEST(TrayMenu, NormalAndWaitingForms) {
    EXPECT_EQ(describe(tray_menu(std::nullopt)),
              "open|Open Varnok|on|\n"
              "---\n"
              "varnok://quit-when-finished|Quit when agents finish|on|\n"
              "quit|Quit Varnok|on|CmdOrCtrl+Q\n");
    // The waiting text heads the menu as a disabled item, and the two quit items give way to
    // quitting now or cancelling.
    EXPECT_EQ(describe(tray_menu("Waiting for 2 agents")),
              "waiting|Waiting for 2 agents|off|\n"
              "---\n"
              "open|Open Varnok|on|\n"
              "---\n"
              "varnok://quit-now|Quit now|on|\n"
              "varnok://cancel-quit|Cancel quit|on|\n");
}

TEST(TrayMenu, TitleNamesAPrivateStateRoot) {
    testing::TempDir root;
    platform::Environment with_root({"HOME=/nonexistent", "VARNOK_HOME=" + root.path()});
    // An empty VARNOK_HOME counts as none, so the title stays plain.
    platform::Environment without_root({"HOME=/nonexistent", "VARNOK_HOME="});

    EXPECT_EQ(*tray_title("Waiting for 1 agent", with_root), "Waiting for 1 agent");
    EXPECT_EQ(*tray_title(std::nullopt, without_root), "Varnok");
    // The title shows the path with links resolved, so the expected one is resolved too.
    EXPECT_EQ(*tray_title(std::nullopt, with_root),
              "Varnok \u2014 " + std::filesystem::canonical(root.path()).native());
}

}  // namespace
}  // namespace varnok::core
