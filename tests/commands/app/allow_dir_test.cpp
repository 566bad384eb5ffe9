// allow_dir in the process: what it grants to which window's file access.

#include "base/json.hpp"
#include "commands/app/shell_commands.hpp"
#include "core/application.hpp"
#include "core/dispatcher.hpp"
#include "support/immediate_loop.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::shell {
namespace {

// allow_dir widens the scope, and only when the main window asks.
TEST(FsScope, AllowDirWidensTheScopeForTheMainWindowOnly) {
    const std::string directory = std::filesystem::temp_directory_path() / "varnok-scope-test";
    std::filesystem::create_directories(directory);
    testing::ImmediateLoop loop;
    core::Application application(loop, "/home/u");
    core::CommandTable commands;
    app::register_shell_commands(commands);
    core::Dispatcher dispatcher(application, std::move(commands), core::CommandTable());

    std::optional<Result<Json>> answer;
    auto call = [&](const char* window) {
        dispatcher.dispatch(core::Invocation{"allow_dir", {{"path", directory}}, window,
                                             core::ReplyChannel([&](Result<Json> reply) { answer = std::move(reply); })});
        return std::move(*answer);
    };
    auto refused = call("panel");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "only the main window may allow a directory");
    EXPECT_FALSE(application.fs_scope().check("main", "plugin:fs|read_file", directory + "/file").ok());

    EXPECT_TRUE(call("main").ok());
    EXPECT_TRUE(application.fs_scope().check("main", "plugin:fs|read_file", directory + "/file").ok());
    EXPECT_FALSE(application.fs_scope().check("panel", "plugin:fs|write_file", directory + "/file").ok());
}

}  // namespace
}  // namespace varnok::shell
