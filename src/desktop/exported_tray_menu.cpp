/*
 * Builds a tree of dbusmenu items from the tray's menu model and hands it to the server as a new
 * root on each call of set. An activated item leads back through its own ExportedChoice to
 * core::handle_menu_event, so a click needs nothing from the model it was built from.
 */
#include "desktop/exported_tray_menu.hpp"

#include "core/tray_choice.hpp"
#include "page_access/accelerator.hpp"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>

namespace varnok::shell::desktop {
namespace {

// The id is a copy, while the application is only pointed to and must outlive the items.
struct ExportedChoice {
    core::Application* app;
    std::string id;
};

void on_exported_item_chosen(DbusmenuMenuitem*, guint, gpointer data) {
    auto* choice = static_cast<ExportedChoice*>(data);
    core::handle_menu_event(*choice->app, choice->id);
}

// The shortcut as hosts draw it beside the item: [["Control", "q"]].
GVariant* shortcut_of(const std::string& accelerator) {
    // Null from here means the item is shown without a shortcut; the item itself still works.
    auto x11 = page_access::x11_accelerator(accelerator);
    if (!x11) return nullptr;
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(x11->c_str(), &key, &modifiers);
    // GTK reports an accelerator it cannot parse as key 0.
    if (key == 0) return nullptr;
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
    // Modifiers come first and the key last: q with control and shift gives [["Control", "Shift",
    // "q"]].
    if (modifiers & GDK_CONTROL_MASK) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_CONTROL);
    if (modifiers & GDK_MOD1_MASK) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_ALT);
    if (modifiers & GDK_SHIFT_MASK) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_SHIFT);
    if (modifiers & GDK_SUPER_MASK) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_SUPER);
    g_variant_builder_add(&keys, "s", gdk_keyval_name(key));
    GVariantBuilder shortcut;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE("aas"));
    g_variant_builder_add_value(&shortcut, g_variant_builder_end(&keys));
    return g_variant_builder_end(&shortcut);
}

DbusmenuMenuitem* menu_item(core::Application& app, const core::TrayItem& entry) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    // A separator returns early, with no label and no handler, so it can never report a choice.
    if (entry.separator) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
        return item;
    }
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
    if (GVariant* shortcut = entry.accelerator.empty() ? nullptr : shortcut_of(entry.accelerator)) {
        dbusmenu_menuitem_property_set_variant(item, DBUSMENU_MENUITEM_PROP_SHORTCUT, shortcut);
    }
    // The closure owns the choice and deletes it when the handler goes away, at the latest with
    // the item.
    g_signal_connect_data(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_exported_item_chosen),
                          new ExportedChoice{&app, entry.id},
                          [](gpointer data, GClosure*) { delete static_cast<ExportedChoice*>(data); }, GConnectFlags(0));
    return item;
}

}  // namespace

ExportedTrayMenu::ExportedTrayMenu(core::Application& app) : app_(app), server_(dbusmenu_server_new(path)) {}

ExportedTrayMenu::~ExportedTrayMenu() { g_object_unref(server_); }

void ExportedTrayMenu::set(const core::TrayMenu& menu) {
    DbusmenuMenuitem* root = dbusmenu_menuitem_new();
    for (const auto& entry : menu) {
        DbusmenuMenuitem* item = menu_item(app_, entry);
        dbusmenu_menuitem_child_append(root, item);
        // The root took its own reference on append, so the one from creation is dropped here;
        // otherwise each rebuild would leak its items. The same holds for the root once the server
        // has it.
        g_object_unref(item);
    }
    dbusmenu_server_set_root(server_, root);
    g_object_unref(root);
}

}  // namespace varnok::shell::desktop
