#include "desktop/toolkit_settings.hpp"

#include <gio/gio.h>

#include <string>
#include <vector>

namespace varnok::shell::desktop {

namespace {

// Written before the toolkit starts (as the environment itself must be), read after.
std::vector<std::string>& own_setting_names() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void set_for_own_toolkits(const char* name, const char* value) {
    if (g_getenv(name)) return;
    g_setenv(name, value, TRUE);
    own_setting_names().emplace_back(name);
}

GAppLaunchContext* launch_context_without_own_settings() {
    GAppLaunchContext* context = g_app_launch_context_new();
    for (const auto& name : own_setting_names()) g_app_launch_context_unsetenv(context, name.c_str());
    return context;
}

}  // namespace varnok::shell::desktop
