// Every module's commands in the tables the dispatcher answers from, and a
// permission table that grants only what is registered.

#include "assembly/command_registry.hpp"

#include "context/permission_table.hpp"

#include <gtest/gtest.h>

namespace varnok::app {
namespace {

TEST(CommandRegistry, HoldsTheShellCommandsAsSyncCommands) {
    const core::CommandTable table = build_command_table();
    for (const char* name : {"allow_dir", "billing_env", "bundle_kind", "dock_hide", "varnok_home", "machine_os",
                             "mcp_server", "owns_agents"}) {
        const core::Command* command = table.find(name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(command->runs, core::Runs::sync) << name;
    }
}

TEST(CommandRegistry, EveryGrantAndPanelCommandNamesARegisteredCommand) {
    const core::CommandTable facilities = build_facility_table(true);
    const core::CommandTable commands = build_command_table();
    const context::PermissionTable permissions = context::permission_table();
    for (const auto& grant : permissions.grants) {
        EXPECT_NE(facilities.find(grant.command), nullptr) << grant.command << " is granted but not registered";
    }
    for (const auto& name : permissions.panel_commands) {
        EXPECT_NE(commands.find(name), nullptr) << name << " is allowed to the panel but not registered";
    }
}

}  // namespace
}  // namespace varnok::app
