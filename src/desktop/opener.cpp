#include "desktop/opener.hpp"

#include <gio/gio.h>

namespace varnok::shell::desktop {

bool is_external_address(const std::string& uri) {
    for (const char* prefix : {"http://", "https://", "mailto:", "tel:"}) {
        if (uri.starts_with(prefix)) return true;
    }
    return false;
}

void open_with_default_application(const std::string& uri) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace varnok::shell::desktop
