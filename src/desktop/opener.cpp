#include "desktop/opener.hpp"

#include "desktop/toolkit_settings.hpp"

#include <gio/gio.h>

namespace varnok::shell::desktop {

bool is_external_address(const std::string& uri) {
    for (const char* prefix : {"http://", "https://", "mailto:", "tel:"}) {
        if (uri.starts_with(prefix)) return true;
    }
    return false;
}

void open_with_default_application(const std::string& uri) {
    // A browser on WebKitGTK would otherwise draw and collect garbage as the app's pages are told to.
    GAppLaunchContext* context = launch_context_without_own_settings();
    g_app_info_launch_default_for_uri_async(uri.c_str(), context, nullptr, nullptr, nullptr);
    g_object_unref(context);
}

}  // namespace varnok::shell::desktop
