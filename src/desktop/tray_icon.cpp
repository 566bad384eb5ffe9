#include "desktop/tray_icon.hpp"

#include "core/tray_choice.hpp"
#include "page_access/accelerator.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>

namespace varnok::shell::desktop {
namespace {

constexpr const char* icon_name = "varnok-tray";
constexpr int icon_size = 44;

// A 3 x 3 grid of black 10-pixel squares, 3 pixels apart, inside a 4-pixel
// margin, with softened corners.
guint8 grid_alpha(int x, int y) {
    auto cell = [](int v) -> int {
        const int inside = v - 4;
        if (inside < 0 || inside >= 36 || inside % 13 >= 10) return -1;
        return inside % 13;
    };
    const int cx = cell(x), cy = cell(y);
    if (cx < 0 || cy < 0) return 0;
    const bool x_edge = cx == 0 || cx == 9;
    const bool y_edge = cy == 0 || cy == 9;
    const bool x_near = cx == 1 || cx == 8;
    const bool y_near = cy == 1 || cy == 8;
    if (x_edge && y_edge) return 84;
    if ((x_edge && y_near) || (y_edge && x_near)) return 235;
    return 255;
}

// The indicator library hands the host a file to read, for as long as the
// icon shows and the process ends without clean-up: every instance writes the
// same grid to one per-user file, replaced whole.
std::string write_icon() {
    const std::string directory = std::string(g_get_user_runtime_dir()) + "/varnok";
    g_mkdir_with_parents(directory.c_str(), 0700);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon_size, icon_size);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < icon_size; ++y) {
        for (int x = 0; x < icon_size; ++x) {
            guchar* pixel = pixels + y * stride + x * 4;
            pixel[0] = pixel[1] = pixel[2] = 0;
            pixel[3] = grid_alpha(x, y);
        }
    }
    gchar* png = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const std::string path = directory + "/" + icon_name + ".png";
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", &error, nullptr) ||
        !g_file_set_contents(path.c_str(), png, static_cast<gssize>(size), &error)) {
        std::fprintf(stderr, "varnok: the tray icon could not be written to %s: %s\n", path.c_str(), error->message);
        g_error_free(error);
    }
    g_free(png);
    g_object_unref(pixbuf);
    return directory;
}

struct ItemChoice {
    core::Application* app;
    std::string id;
};

void on_item_activated(GtkMenuItem*, gpointer data) {
    auto* choice = static_cast<ItemChoice*>(data);
    core::handle_menu_event(*choice->app, choice->id);
}

// Shown beside the item; the menu's exporter reads it from the item's accelerators.
void show_accelerator(GtkAccelGroup* group, GtkWidget* item, const std::string& accelerator) {
    auto x11 = page_access::x11_accelerator(accelerator);
    if (!x11) return;
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(x11->c_str(), &key, &modifiers);
    gtk_widget_add_accelerator(item, "activate", group, key, modifiers, GTK_ACCEL_VISIBLE);
}

GtkWidget* build_menu(core::Application& app, const core::TrayMenu& model, GtkAccelGroup* accelerators,
                      GtkWidget** open_item) {
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    for (const auto& entry : model) {
        if (entry.separator) {
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
            continue;
        }
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        gtk_widget_set_sensitive(item, entry.enabled);
        if (!entry.accelerator.empty()) show_accelerator(accelerators, item, entry.accelerator);
        g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activated), new ItemChoice{&app, entry.id},
                              [](gpointer data, GClosure*) { delete static_cast<ItemChoice*>(data); },
                              GConnectFlags(0));
        if (entry.id == "open") *open_item = item;
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    return menu;
}

}  // namespace

TrayIcon::TrayIcon(core::Application& app, const std::string& tooltip, const core::TrayMenu& menu)
    : app_(app), icon_directory_(write_icon()), accelerators_(gtk_accel_group_new()) {
    indicator_ = app_indicator_new_with_path("varnok", icon_name, APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                             icon_directory_.c_str());
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    set(tooltip, menu);
}

TrayIcon::~TrayIcon() {
    if (indicator_) g_object_unref(indicator_);
    g_object_unref(accelerators_);
}

void TrayIcon::set(const std::string& tooltip, const core::TrayMenu& menu) {
    app_indicator_set_title(indicator_, tooltip.c_str());
    GtkWidget* open_item = nullptr;
    GtkWidget* built = build_menu(app_, menu, accelerators_, &open_item);
    app_indicator_set_menu(indicator_, GTK_MENU(built));
    // Hosts open the menu on the primary button; the middle one opens the main window.
    if (open_item) app_indicator_set_secondary_activate_target(indicator_, open_item);
}

}  // namespace varnok::shell::desktop
