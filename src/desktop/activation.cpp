#include "desktop/activation.hpp"

#include <gdk/gdkwayland.h>

#include <cstdio>
#include <utility>

namespace varnok::shell::desktop {
namespace {

// Loop thread only.
std::string& kept_token() {
    static std::string token;
    return token;
}

}  // namespace

void keep_activation_token(std::string token) { kept_token() = std::move(token); }

void present_window(GtkWindow* window, guint32 x11_time) {
    const std::string token = std::exchange(kept_token(), {});
    if (!token.empty()) {
        // A compositor that was not told of the token refuses it without a word: the log says it was used.
        const char* title = gtk_window_get_title(window);
        std::fprintf(stderr, "varnok: window \"%s\" comes forward with the activation token %s\n", title ? title : "",
                     token.c_str());
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
        if (GDK_IS_WAYLAND_DISPLAY(display)) {
            // GTK activates the window's surface with it at the present below.
            gdk_wayland_display_set_startup_notification_id(display, token.c_str());
        } else {
            gtk_window_set_startup_id(window, token.c_str());
        }
    }
    gtk_window_present_with_time(window, x11_time);
}

}  // namespace varnok::shell::desktop
