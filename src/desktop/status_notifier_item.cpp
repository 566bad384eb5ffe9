/*
 * Puts an object on the session bus that tray hosts read and call, and offers it to the watcher.
 * The constructor exports the object before it starts watching for the watcher's name, so a host
 * told of the item finds it there. Each time the name appears the item registers anew, and the
 * outcome goes through set_registered to the owner's handler. GLib's callbacks carry a plain
 * pointer to the item, so the destructor has to cancel and unhook them. Without a bus or an
 * exported object the item stays inert and unregistered.
 */
#include "desktop/status_notifier_item.hpp"

#include "core/tray_image.hpp"

#include <gio/gio.h>

#include <cstdio>

namespace varnok::shell::desktop {
namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* item_watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* item_watcher_path = "/StatusNotifierWatcher";

// Must agree with the code below: GLib turns away calls and reads that are not declared here, and
// on_get_property has to return the type declared for each property.
constexpr const char* item_xml = R"xml(<node><interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface></node>)xml";

// Parsed once and kept for the life of the process, as the registered object goes on using it.
GDBusInterfaceInfo* item_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_xml, nullptr);
    return node->interfaces[0];
}

// The picture as the protocol carries it: width, height and ARGB pixels in network byte order.
GVariant* icon_pixmaps() {
    // The loop needs four bytes a pixel, and the picture has to be tray_image_size pixels square
    // to match the size sent with it.
    const auto rgba = core::tray_image_rgba();
    std::vector<uint8_t> argb(rgba.size());
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Alpha moves from last to first: the bytes 10 20 30 ff become ff 10 20 30. Written byte
        // by byte, the order is the same on machines of either endianness.
        argb[i] = rgba[i + 3];
        argb[i + 1] = rgba[i];
        argb[i + 2] = rgba[i + 1];
        argb[i + 3] = rgba[i + 2];
    }
    // Copies the pixels, so the vector may go out of scope while the variant lives on.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    g_variant_builder_add(&pixmaps, "(ii@ay)", core::tray_image_size, core::tray_image_size, bytes);
    return g_variant_builder_end(&pixmaps);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(std::string id, std::string title, std::string menu_path, Handlers handlers)
    : id_(std::move(id)), title_(std::move(title)), menu_path_(std::move(menu_path)), handlers_(std::move(handlers)) {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
        std::fprintf(stderr, "varnok: no session bus for the tray icon: %s\n", error->message);
        g_error_free(error);
        return;
    }
    // The null stands for a property setter: the properties are declared read-only.
    static const GDBusInterfaceVTable table{
        reinterpret_cast<GDBusInterfaceMethodCallFunc>(on_method_call),
        reinterpret_cast<GDBusInterfaceGetPropertyFunc>(on_get_property), nullptr, {}};
    object_ = g_dbus_connection_register_object(bus_, item_path, item_info(), &table, this, nullptr, &error);
    if (!object_) {
        std::fprintf(stderr, "varnok: the tray icon could not be put on the session bus: %s\n", error->message);
        g_error_free(error);
        return;
    }
    // Called at once when a watcher is already there, and again whenever one (re)appears.
    watch_ = g_bus_watch_name_on_connection(bus_, item_watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            reinterpret_cast<GBusNameAppearedCallback>(on_watcher_appeared),
                                            reinterpret_cast<GBusNameVanishedCallback>(on_watcher_vanished), this,
                                            nullptr);
}

// Cancelling comes first, so that a registration still under way answers with the cancelled error,
// on which on_registered leaves the item alone. The checks cover a constructor that returned
// early.
StatusNotifierItem::~StatusNotifierItem() {
    if (registering_) g_cancellable_cancel(registering_);
    g_clear_object(&registering_);
    if (watch_) g_bus_unwatch_name(watch_);
    if (object_) g_dbus_connection_unregister_object(bus_, object_);
    g_clear_object(&bus_);
}

void StatusNotifierItem::set_title(const std::string& title) {
    // Stored before the signals go out, because they carry no value: a host answers them by
    // reading Title and ToolTip again, and both are made from title_.
    title_ = title;
    emit("NewTitle");
    emit("NewToolTip");
}

void StatusNotifierItem::emit(const char* signal) {
    // Zero when the bus or the export failed, in which case nobody can be listening.
    if (!object_) return;
    g_dbus_connection_emit_signal(bus_, nullptr, item_path, item_interface, signal, nullptr, nullptr);
}

// Runs for each method the XML declares. Methods without a meaning here still get an empty reply,
// as the caller would otherwise wait for its timeout.
void StatusNotifierItem::on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                        GVariant* parameters, GDBusMethodInvocation* invocation, void* self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    const std::string name = method;
    if (name == "ProvideXdgActivationToken" && item->handlers_.token_provided) {
        const char* token = nullptr;
        // The token is borrowed from the parameters; the handler receives a string copy.
        g_variant_get(parameters, "(&s)", &token);
        item->handlers_.token_provided(token);
    }
    // Answered before the activation handler runs, so the host does not wait while windows are
    // brought forward. The invocation is used up by this call.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The menu is the host's to open from the exported menu; scrolling means nothing here.
    if ((name == "Activate" || name == "SecondaryActivate") && item->handlers_.activated) item->handlers_.activated();
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                              const char* property, GError** error, void* self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    const std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(item->id_.c_str());
    if (name == "Title") return g_variant_new_string(item->title_.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconName" || name == "IconThemePath") return g_variant_new_string("");
    if (name == "IconPixmap") return icon_pixmaps();
    if (name == "ToolTip") {
        // The fields are icon name, icon pictures, title and text. Only the title is filled, and
        // the picture list is an empty array because the type still demands one.
        return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                             item->title_.c_str(), "");
    }
    // False tells the host that a primary click is to call Activate and not merely open the menu.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(item->menu_path_.c_str());
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection* bus, const char*, const char* owner, void* self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    // A registration sent to an earlier watcher may still be pending; its late answer must not be
    // taken for this one's.
    item->cancel_registration();
    item->registering_ = g_cancellable_new();
    // Addressed to the owner's unique name, so the call reaches the watcher that appeared even if
    // the well-known name changes hands. The item gives its own unique name, under which hosts
    // look for the object at the standard path, item_path.
    g_dbus_connection_call(bus, owner, item_watcher_path, item_watcher_name, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", g_dbus_connection_get_unique_name(bus)), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, item->registering_,
                           reinterpret_cast<GAsyncReadyCallback>(on_registered), item);
}

// Also called once at the start when there is no watcher.
void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const char*, void* self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    // Cancelled before the state is set, or a success still on its way could mark the item as held
    // by a watcher that has gone.
    item->cancel_registration();
    item->set_registered(false);
}

// A cancelled call still answers, after its item may be gone: it is recognised by its error and left alone.
void StatusNotifierItem::on_registered(void* bus, void* result, void* self) {
    GError* error = nullptr;
    GVariant* answer =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), static_cast<GAsyncResult*>(result), &error);
    if (answer) {
        g_variant_unref(answer);
        static_cast<StatusNotifierItem*>(self)->set_registered(true);
        return;
    }
    // `self` may be used only after this test: on cancellation it can point to a destroyed item.
    // Another failure leaves the item unregistered until a watcher appears again, as nothing
    // retries.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (!cancelled) {
        std::fprintf(stderr, "varnok: the tray's watcher refused the icon: %s\n", error->message);
        static_cast<StatusNotifierItem*>(self)->set_registered(false);
    }
    g_error_free(error);
}

// The cancellable is kept after the answer too, and cancelling it then has no effect, so this can
// be called at any point.
void StatusNotifierItem::cancel_registration() {
    if (registering_) g_cancellable_cancel(registering_);
    g_clear_object(&registering_);
}

void StatusNotifierItem::set_registered(bool registered) {
    // Set before the handler runs, so that registered() already agrees with what the handler is
    // told. The handler is called even when the value has not changed.
    registered_ = registered;
    if (handlers_.registration_changed) handlers_.registration_changed(registered);
}

}  // namespace varnok::shell::desktop
