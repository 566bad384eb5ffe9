/*
 * Wraps the built-in RGBA pixels in a GdkPixbuf without copying them, so they must outlive it; GTK
 * takes its own reference, and the local one is dropped.
 */
#include "desktop/window_icon.hpp"

#include "desktop/window_icon_pixels.hpp"

#include <gtk/gtk.h>

namespace varnok::shell::desktop {

void set_default_window_icon() {
    const auto& icon = window_icon_pixels;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                 icon.height, icon.width * 4, nullptr, nullptr);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
}

}  // namespace varnok::shell::desktop
