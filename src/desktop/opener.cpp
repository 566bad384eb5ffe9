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

bool show_folder(const std::string& folder_uri) {
    // Not the default application for the address: the desktop would choose it by what is at the
    // path when it looks, and a folder in a card's work tree can be swapped for a file of the
    // agent's between our check and that look, which would then open in its own program.
    GAppInfo* file_manager = g_app_info_get_default_for_type("inode/directory", FALSE);
    if (!file_manager) return false;
    GAppLaunchContext* context = launch_context_without_own_settings();
    GList uris{const_cast<char*>(folder_uri.c_str()), nullptr, nullptr};
    g_app_info_launch_uris_async(file_manager, &uris, context, nullptr, nullptr, nullptr);
    g_object_unref(context);
    g_object_unref(file_manager);
    return true;
}

}  // namespace varnok::shell::desktop
