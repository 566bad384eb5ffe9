#include "page_access/permissions.hpp"

#include <gtest/gtest.h>

namespace varnok::page_access {
namespace {

TEST(Permissions, GrantsFacilityCommandsPerWindowAndLimitsThePanelsCommands) {
    const Permissions permissions(context::permission_table());
    const struct {
        const char* window;
        const char* command;
        bool allowed;
    } cases[] = {
        {"main", "plugin:fs|read_text_file", true},
        {"panel", "plugin:fs|read_text_file", false},
        {"panel", "plugin:fs|read_file", false},
        {"panel", "plugin:fs|write_file", true},
        {"panel", "plugin:fs|exists", true},
        {"main", "plugin:window|set_title", true},
        {"panel", "plugin:window|set_title", false},
        {"panel", "plugin:window|hide", false},
        {"panel", "plugin:window|start_dragging", true},
        {"main", "plugin:window|start_dragging", false},
        {"panel", "plugin:event|emit", true},
        {"panel", "plugin:path|join", true},
        {"panel", "plugin:path|basename", false},
        {"main", "plugin:process|exit", true},
        {"panel", "plugin:process|exit", false},
        {"main", "plugin:fs|copy_file", false},  // not in the table at all
        {"main", "plugin:shell|execute", false},
        {"main", "git_run", true},
        {"panel", "panel_close", true},
        {"panel", "panel_resize", true},
        {"panel", "varnok_home", true},
        {"panel", "git_run", false},
        {"panel", "allow_dir", false},
        {"stranger", "machine_os", false},
        {"stranger", "plugin:event|emit", false},
    };
    for (const auto& test : cases) {
        auto decided = permissions.check(test.window, test.command);
        EXPECT_EQ(decided.ok(), test.allowed) << test.window << " " << test.command;
        if (!test.allowed && !decided.ok()) {
            EXPECT_EQ(decided.error(), std::string("Command ") + test.command + " not allowed by ACL");
        }
    }
}

}  // namespace
}  // namespace varnok::page_access
