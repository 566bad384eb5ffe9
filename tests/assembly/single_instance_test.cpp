#include "assembly/single_instance.hpp"
#include "support/app_under_test.hpp"

#include <unistd.h>

#include <filesystem>
#include <future>
#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

AppOptions without_private_root(const std::string& home, const std::string& value_or_unset) {
    AppOptions options;
    options.env = {{"HOME", home}};
    if (value_or_unset == "unset") {
        options.unset = {"VARNOK_HOME"};
    } else {
        options.env["VARNOK_HOME"] = value_or_unset;
    }
    return options;
}

// Without a private state root only one instance runs per user: a second start
// hands over to the first and ends with status 0, leaving no marker.
TEST(SingleInstance, ASecondStartEndsAndLeavesTheFirstRunning) {
    for (const std::string variant : {"unset", ""}) {
        TempDir home;
        AppUnderTest first(without_private_root(home.path(), variant));
        ASSERT_TRUE(first.call("owns_agents").ok) << variant;

        AppUnderTest second(without_private_root(home.path(), variant));
        EXPECT_EQ(second.wait_exit(), 0) << variant;

        EXPECT_TRUE(first.call("owns_agents").ok) << variant;
        const std::string running = home / ".varnok/running";
        EXPECT_TRUE(fs::exists(running + "/" + std::to_string(first.pid()))) << variant;
        EXPECT_FALSE(fs::exists(running + "/" + std::to_string(second.pid()))) << variant;
        EXPECT_TRUE(first.call("plugin:process|exit", {{"code", 0}}).ok);
        EXPECT_EQ(first.wait_exit(), 0);
    }
}

// A later start hands the holder its arguments, working directory and activation token, so the
// holder can bring a window forward where the compositor asks for one.
TEST(SingleInstance, ALaterStartHandsOverItsArgumentsAndActivationToken) {
    const std::string address = app::instance_address("varnok.handover-test." + std::to_string(getpid()));
    std::promise<app::HandedOver> handed;
    auto holder = app::install_single_instance_guard(address, {{"varnok"}, "", ""},
                                                     [&](app::HandedOver start) { handed.set_value(std::move(start)); });
    ASSERT_FALSE(holder.handed_over);
    ASSERT_TRUE(holder.guard);

    auto later = app::install_single_instance_guard(address, {{"varnok", "--capture"}, "", "token-from-compositor"},
                                                    [](app::HandedOver) { ADD_FAILURE() << "the later start held the guard"; });
    EXPECT_TRUE(later.handed_over);
    auto arrived = handed.get_future();
    ASSERT_EQ(arrived.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const app::HandedOver start = arrived.get();
    EXPECT_EQ(start.args, (std::vector<std::string>{"varnok", "--capture"}));
    EXPECT_EQ(start.activation_token, "token-from-compositor");
    EXPECT_EQ(start.cwd, fs::current_path().string());
}

TEST(SingleInstance, APrivateStateRootRunsAnInstanceOfItsOwn) {
    TempDir home;
    AppUnderTest guarded(without_private_root(home.path(), "unset"));
    ASSERT_TRUE(guarded.call("owns_agents").ok);
    AppUnderTest own;  // a fresh VARNOK_HOME
    EXPECT_TRUE(own.call("owns_agents").ok);
    EXPECT_TRUE(guarded.call("owns_agents").ok);
}

}  // namespace
}  // namespace varnok::testing
