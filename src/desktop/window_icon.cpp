#include "desktop/window_icon.hpp"

#include "shell/asset_lookup.hpp"

#include <gtk/gtk.h>

namespace varnok::shell::desktop {

void set_default_window_icon(const context::WebAssetTable& assets) {
    auto logo = lookup_asset(assets, "/varnok-logo.svg");
    if (!logo || logo->content_type != "image/svg+xml") return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
    if (!loader) return;
    gdk_pixbuf_loader_set_size(loader, 32, 32);
    const bool drawn =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(logo->bytes.data()), logo->bytes.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* icon = drawn ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) gtk_window_set_default_icon(icon);
    g_object_unref(loader);
}

}  // namespace varnok::shell::desktop
