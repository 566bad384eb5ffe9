#include "desktop/picture_cover.hpp"

#include "platform/freed_memory.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace varnok::shell::desktop {
namespace {

constexpr const char* picture_key = "varnok-cover-picture";
constexpr const char* image_key = "varnok-cover-image";

// Taken off when the view's size is not the picture's.
void on_allocated(GtkWidget* overlay, GdkRectangle* allocation, gpointer) {
    auto* picture = static_cast<GdkPixbuf*>(g_object_get_data(G_OBJECT(overlay), picture_key));
    auto* image = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(overlay), image_key));
    if (!picture || !image) return;
    const int scale = gtk_widget_get_scale_factor(overlay);
    if (gdk_pixbuf_get_width(picture) != allocation->width * scale ||
        gdk_pixbuf_get_height(picture) != allocation->height * scale) {
        // Not while the overlay is being allocated.
        g_idle_add_full(
            G_PRIORITY_HIGH_IDLE,
            [](gpointer data) -> gboolean {
                uncover_view(static_cast<GtkWidget*>(data));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(overlay), g_object_unref);
    }
}

// Logged once, for the start-up figures and the tests: the picture is on the screen.
gboolean on_first_draw(GtkWidget* image, cairo_t*, gpointer label) {
    std::fprintf(stderr, "varnok: window %s: last picture drawn\n", static_cast<const char*>(label));
    g_signal_handlers_disconnect_by_func(image, reinterpret_cast<gpointer>(on_first_draw), label);
    return FALSE;
}

}  // namespace

GtkWidget* covered_view(GtkWidget* view, GdkPixbuf* picture, const std::string& label) {
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), view);
    // Drawn at the screen's scale: the picture was taken in device pixels.
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(picture, gtk_widget_get_scale_factor(overlay), nullptr);
    GtkWidget* image = gtk_image_new_from_surface(surface);
    cairo_surface_destroy(surface);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), image);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), image, TRUE);
    gchar* kept_label = g_strdup(label.c_str());
    g_object_set_data_full(G_OBJECT(image), "varnok-window-label", kept_label, g_free);
    g_signal_connect_after(image, "draw", G_CALLBACK(on_first_draw), kept_label);
    g_object_set_data_full(G_OBJECT(overlay), picture_key, g_object_ref(picture), g_object_unref);
    g_object_set_data(G_OBJECT(overlay), image_key, image);
    g_signal_connect(overlay, "size-allocate", G_CALLBACK(on_allocated), nullptr);
    return overlay;
}

void uncover_view(GtkWidget* overlay) {
    auto* image = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(overlay), image_key));
    if (!image) return;
    g_object_set_data(G_OBJECT(overlay), image_key, nullptr);
    g_object_set_data(G_OBJECT(overlay), picture_key, nullptr);
    gtk_widget_destroy(image);
    // The picture and its surface were the largest blocks of the start.
    platform::return_freed_memory();
}

}  // namespace varnok::shell::desktop
