/*
 * Keeps two independent answers up to date: whether a StatusNotifier host is registered, and
 * whether an XEmbed tray owns its X11 selection. The first is followed over D-Bus: the watcher's
 * name appearing starts a subscription to its signals, each signal asks for the property again,
 * and the name vanishing resets the answer. The second is read once at construction and again at
 * each owner change of the selection. GLib and GTK call back with a plain pointer to the watch, so
 * the destructor has to undo each hook.
 */
#include "desktop/tray_host_watch.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

namespace varnok::shell::desktop {
namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* watcher_interface = "org.kde.StatusNotifierWatcher";

// The XEmbed tray's selection on the default screen; none off X11.
GdkAtom tray_selection_atom(GdkDisplay* display) {
    if (!display || !GDK_IS_X11_DISPLAY(display)) return GDK_NONE;
    const int screen = gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display));
    // The selection is named after the screen's number, so screen 0 gives "_NET_SYSTEM_TRAY_S0".
    return gdk_atom_intern(("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), FALSE);
}

}  // namespace

TrayHostWatch::TrayHostWatch() {
    name_watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                   reinterpret_cast<GBusNameAppearedCallback>(on_watcher_appeared),
                                   reinterpret_cast<GBusNameVanishedCallback>(on_watcher_vanished), this, nullptr);
    GdkDisplay* display = gdk_display_get_default();
    const GdkAtom atom = tray_selection_atom(display);
    // Off X11 only the D-Bus half runs, and read_xembed_owner, which needs an X11 display, is
    // never reached.
    if (atom == GDK_NONE) return;
    // A tray that takes or gives up the selection later is heard as an owner change.
    gdk_display_request_selection_notification(display, atom);
    tray_selection_ = gtk_clipboard_get_for_display(display, atom);
    g_signal_connect(tray_selection_, "owner-change", G_CALLBACK(on_tray_owner_changed), this);
    read_xembed_owner();
}

TrayHostWatch::~TrayHostWatch() {
    // The clipboard object belongs to GTK and outlives the watch, so the handler is taken off and
    // no reference is dropped.
    if (tray_selection_) g_signal_handlers_disconnect_by_data(tray_selection_, this);
    forget_watcher();
    if (name_watch_) g_bus_unwatch_name(name_watch_);
}

void TrayHostWatch::on_watcher_appeared(GDBusConnection* bus, const char*, const char* owner, void* self) {
    auto* watch = static_cast<TrayHostWatch*>(self);
    // Clears what belonged to a previous owner first, so that one subscription at most is held.
    watch->forget_watcher();
    // A reference of our own, because later questions and the unsubscribing need this connection
    // after the callback has returned.
    watch->watcher_bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    // The watcher says when a host registers or goes away; each time its answer is read again.
    watch->host_signals_ = g_dbus_connection_signal_subscribe(
        bus, owner, watcher_interface, nullptr, watcher_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        reinterpret_cast<GDBusSignalCallback>(on_hosts_changed), watch, nullptr);
    // Asked after subscribing, so that a host registering in between is still noticed through its
    // signal.
    watch->ask_watcher();
}

void TrayHostWatch::on_watcher_vanished(GDBusConnection*, const char*, void* self) {
    static_cast<TrayHostWatch*>(self)->forget_watcher();
}

void TrayHostWatch::on_hosts_changed(GDBusConnection*, const char*, const char*, const char*, const char*, void*,
                                     void* self) {
    static_cast<TrayHostWatch*>(self)->ask_watcher();
}

void TrayHostWatch::ask_watcher() {
    // Only the newest question counts: cancelling the one before keeps an older answer from
    // overwriting a newer one. Until the answer comes, notifier_host_ keeps its last value.
    if (asking_) g_cancellable_cancel(asking_);
    g_clear_object(&asking_);
    asking_ = g_cancellable_new();
    g_dbus_connection_call(watcher_bus_, watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", watcher_interface, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, asking_,
                           reinterpret_cast<GAsyncReadyCallback>(on_host_answer), this);
}

// A cancelled call still answers, after its watch may be gone: it is recognised by its error and left alone.
void TrayHostWatch::on_host_answer(void* bus, void* result, void* self) {
    GError* error = nullptr;
    GVariant* answer =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), static_cast<GAsyncResult*>(result), &error);
    if (!answer) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_error_free(error);
        // `self` is touched only when the call was not cancelled. A real failure, such as a
        // watcher without this property, counts as no host.
        if (!cancelled) static_cast<TrayHostWatch*>(self)->notifier_host_ = false;
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(answer, "(v)", &value);
    // The reply type only promises a variant, so its content is checked to be a boolean before it
    // is read.
    static_cast<TrayHostWatch*>(self)->notifier_host_ =
        g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(answer);
}

// Brings the D-Bus half back to its starting state, and does no harm when there is nothing to
// forget. The unsubscribing has to come before the connection is released.
void TrayHostWatch::forget_watcher() {
    if (asking_) g_cancellable_cancel(asking_);
    g_clear_object(&asking_);
    if (host_signals_) g_dbus_connection_signal_unsubscribe(watcher_bus_, host_signals_);
    host_signals_ = 0;
    g_clear_object(&watcher_bus_);
    notifier_host_ = false;
}

void TrayHostWatch::on_tray_owner_changed(GtkClipboard*, void*, void* self) {
    static_cast<TrayHostWatch*>(self)->read_xembed_owner();
}

void TrayHostWatch::read_xembed_owner() {
    GdkDisplay* display = gdk_display_get_default();
    Display* x11 = gdk_x11_display_get_xdisplay(display);
    const Atom atom = gdk_x11_atom_to_xatom_for_display(display, tray_selection_atom(display));
    // Asks the X server directly and waits for its reply; an owner of None means that no tray is
    // running.
    xembed_tray_ = XGetSelectionOwner(x11, atom) != None;
}

}  // namespace varnok::shell::desktop
