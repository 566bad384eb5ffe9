// What the app sets for its own toolkits is in its environment, and missing from that of the
// applications it launches for the person; what the person set stays in both, as they set it.

#include "desktop/toolkit_settings.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnok::shell::desktop {
namespace {

std::optional<std::string> launched_with(const char* name) {
    GAppLaunchContext* context = launch_context_without_own_settings();
    gchar** environment = g_app_launch_context_get_environment(context);
    const gchar* value = g_environ_getenv(environment, name);
    std::optional<std::string> found = value ? std::optional<std::string>(value) : std::nullopt;
    g_strfreev(environment);
    g_object_unref(context);
    return found;
}

TEST(ToolkitSettings, TheAppsOwnStayWithItAndThePersonsReachWhatItLaunches) {
    g_setenv("VARNOK_TEST_PERSONS_SETTING", "theirs", TRUE);
    g_unsetenv("VARNOK_TEST_APPS_SETTING");

    set_for_own_toolkits("VARNOK_TEST_PERSONS_SETTING", "ours");
    set_for_own_toolkits("VARNOK_TEST_APPS_SETTING", "ours");

    struct Case {
        const char* name;
        std::optional<std::string> in_the_app;
        std::optional<std::string> in_what_it_launches;
    };
    for (const Case& each : {Case{"VARNOK_TEST_PERSONS_SETTING", "theirs", "theirs"},
                             Case{"VARNOK_TEST_APPS_SETTING", "ours", std::nullopt}}) {
        SCOPED_TRACE(each.name);
        const char* in_the_app = g_getenv(each.name);
        EXPECT_EQ(in_the_app ? std::optional<std::string>(in_the_app) : std::nullopt, each.in_the_app);
        EXPECT_EQ(launched_with(each.name), each.in_what_it_launches);
    }
    EXPECT_TRUE(launched_with("PATH").has_value()) << "the rest of the environment is launched with";
}

}  // namespace
}  // namespace varnok::shell::desktop
