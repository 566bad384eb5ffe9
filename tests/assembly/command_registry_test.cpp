// Every module's commands in the tables the dispatcher answers from.

#include "assembly/command_registry.hpp"

#include <gtest/gtest.h>

namespace varnok::app {
namespace {

TEST(CommandRegistry, HoldsTheShellCommandsAsSyncCommands) {
    const CommandTable table = build_command_table();
    for (const char* name : {"allow_dir", "billing_env", "bundle_kind", "dock_hide", "varnok_home", "machine_os",
                             "mcp_server", "owns_agents"}) {
        const Command* command = table.find(name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(command->runs, Runs::sync) << name;
    }
}

}  // namespace
}  // namespace varnok::app
