/*
 * Puts the application in an XEmbed tray through GtkStatusIcon. The constructor makes a hidden
 * icon; set gives it its tooltip and a menu built afresh from the model, and show makes it
 * visible. Activating the icon shows the main window, its popup signal opens the current menu, and
 * a chosen item goes to core::handle_menu_event by id. Signal handlers hold plain pointers to the
 * tray icon and the application, so the application must outlive both icon and menu.
 */
#include "desktop/xembed_tray_icon.hpp"

#include "core/show_main.hpp"
#include "core/tray_choice.hpp"
#include "core/tray_image.hpp"
#include "page_access/accelerator.hpp"

#include <gtk/gtk.h>

namespace varnok::shell::desktop {
namespace {

// Allocated once per menu item and owned by its signal connection, whose destroy notify deletes it
// when the item goes away.
struct ItemChoice {
    core::Application* app;
    std::string id;
};

void on_item_activated(GtkMenuItem*, gpointer data) {
    auto* choice = static_cast<ItemChoice*>(data);
    core::handle_menu_event(*choice->app, choice->id);
}

void show_accelerator(GtkAccelGroup* group, GtkWidget* item, const std::string& accelerator) {
    auto x11 = page_access::x11_accelerator(accelerator);
    // A combination that can't be translated is left off; the item itself still works.
    if (!x11) return;
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(x11->c_str(), &key, &modifiers);
    gtk_widget_add_accelerator(item, "activate", group, key, modifiers, GTK_ACCEL_VISIBLE);
}

GtkWidget* build_menu(core::Application& app, const core::TrayMenu& model, GtkAccelGroup* accelerators) {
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
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    // The caller receives a reference of its own, so menu_ stays a valid pointer until it is
    // cleared, even after gtk_widget_destroy.
    return GTK_WIDGET(g_object_ref_sink(menu));
}

GdkPixbuf* tray_pixbuf() {
    // GdkPixbuf uses these bytes in place, so the vector lives on the heap and is deleted by the
    // callback when the pixbuf is finalized.
    auto* pixels = new std::vector<uint8_t>(core::tray_image_rgba());
    return gdk_pixbuf_new_from_data(
        pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, core::tray_image_size, core::tray_image_size,
        core::tray_image_size * 4, [](guchar*, gpointer data) { delete static_cast<std::vector<uint8_t>*>(data); },
        pixels);
}

}  // namespace

// GtkStatusIcon is the toolkit's only client of the XEmbed tray; it is deprecated for that tray's sake.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

XembedTrayIcon::XembedTrayIcon(core::Application& app) : app_(app), accelerators_(gtk_accel_group_new()) {
    GdkPixbuf* picture = tray_pixbuf();
    icon_ = gtk_status_icon_new_from_pixbuf(picture);
    g_object_unref(picture);
    // Status icons start out visible; this one waits for show(true).
    gtk_status_icon_set_visible(icon_, FALSE);
    g_signal_connect(icon_, "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
}

XembedTrayIcon::~XembedTrayIcon() {
    // Disconnecting comes first, so that an icon still referenced elsewhere can't call back into a
    // destroyed object.
    g_signal_handlers_disconnect_by_data(icon_, this);
    g_object_unref(icon_);
    if (menu_) gtk_widget_destroy(menu_);
    g_clear_object(&menu_);
    g_object_unref(accelerators_);
}

void XembedTrayIcon::set(const std::string& tooltip, const core::TrayMenu& menu) {
    gtk_status_icon_set_tooltip_text(icon_, tooltip.c_str());
    gtk_status_icon_set_title(icon_, tooltip.c_str());
    // Destroying takes the old menu down and breaks its connections, which frees each ItemChoice;
    // g_clear_object then drops the reference from build_menu and nulls menu_. Both are needed
    // before the new menu is stored.
    if (menu_) gtk_widget_destroy(menu_);
    g_clear_object(&menu_);
    menu_ = build_menu(app_, menu, accelerators_);
}

void XembedTrayIcon::show(bool shown) { gtk_status_icon_set_visible(icon_, shown); }

void XembedTrayIcon::on_activate(GtkStatusIcon*, void* self) { core::show_main(static_cast<XembedTrayIcon*>(self)->app_); }

void XembedTrayIcon::on_popup_menu(GtkStatusIcon*, unsigned, unsigned, void* self) {
    auto* tray = static_cast<XembedTrayIcon*>(self);
    // Without a menu the click does nothing. The null event makes GTK use the one being handled to
    // place the popup.
    if (tray->menu_) gtk_menu_popup_at_pointer(GTK_MENU(tray->menu_), nullptr);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace varnok::shell::desktop
