#include "desktop/toolkit_settings.hpp"

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <vector>

namespace varnok::shell::desktop {

namespace {

struct OwnSettings {
    std::mutex lock;
    std::vector<std::string> names;
};

OwnSettings& own_settings() {
    static OwnSettings settings;
    return settings;
}

}  // namespace

void set_for_own_toolkits(const char* name, const char* value) {
    if (g_getenv(name)) return;
    g_setenv(name, value, TRUE);
    auto& settings = own_settings();
    std::lock_guard guard(settings.lock);
    settings.names.emplace_back(name);
}

GAppLaunchContext* launch_context_without_own_settings() {
    GAppLaunchContext* context = g_app_launch_context_new();
    auto& settings = own_settings();
    std::lock_guard guard(settings.lock);
    for (const auto& name : settings.names) g_app_launch_context_unsetenv(context, name.c_str());
    return context;
}

}  // namespace varnok::shell::desktop
