/*
 * Commands through which a page acts on its own window: title, hiding, dragging, fullscreen, zoom
 * and the paths last dropped on it. register_window_facility enters the handlers in the command
 * table by name. Handlers that take an argument check it first; each then resolves its WebWindow
 * through calling_window, which looks call.window up in Windows, and works on the GTK widget or
 * web view directly. Commands that only act answer JSON null. Windows and GTK belong to the event
 * loop's thread, so the handlers must run there.
 */
#include "desktop/window_facility.hpp"

#include "core/command_table.hpp"
#include "desktop/windows.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace varnok::shell::desktop {
namespace {

// A successful result is never null and has a widget, so handlers dereference it without a second
// check. The shared pointer keeps the WebWindow alive while the handler runs.
Result<std::shared_ptr<WebWindow>> calling_window(core::CommandCall& call) {
    auto window = Windows::instance().find(std::string(call.window));
    if (!window || !window->widget()) return fail("window not found");
    return window;
}

Result<Json> set_title(core::CommandCall& call) {
    auto title = call.args.string("title");
    if (call.args.failed()) return call.args.failure();
    auto window = calling_window(call);
    if (!window) return window.failure();
    gtk_window_set_title(GTK_WINDOW((*window)->widget()), title.c_str());
    return Json(nullptr);
}

Result<Json> hide(core::CommandCall& call) {
    auto window = calling_window(call);
    if (!window) return window.failure();
    gtk_widget_hide((*window)->widget());
    return Json(nullptr);
}

// Moves the window with the pointer that is pressed on the page's grip.
Result<Json> start_dragging(core::CommandCall& call) {
    auto window = calling_window(call);
    if (!window) return window.failure();
    GdkDisplay* display = gtk_widget_get_display((*window)->widget());
    GdkSeat* seat = gdk_display_get_default_seat(display);
    int x = 0, y = 0;
    // The position comes in root window coordinates, which the move request expects; the 1 passed
    // there is the primary mouse button.
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW((*window)->widget()), 1, x, y, GDK_CURRENT_TIME);
    return Json(nullptr);
}

Result<Json> is_fullscreen(core::CommandCall& call) {
    auto window = calling_window(call);
    if (!window) return window.failure();
    // The GdkWindow is null until the widget is realized, which counts as not fullscreen.
    GdkWindow* shown = gtk_widget_get_window((*window)->widget());
    return Json(shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
}

Result<Json> set_fullscreen(core::CommandCall& call) {
    const bool value = call.args.boolean("value");
    if (call.args.failed()) return call.args.failure();
    auto window = calling_window(call);
    if (!window) return window.failure();
    // Either call is only a request to the window manager, so is_fullscreen asked right afterwards
    // may still give the old state.
    if (value) {
        gtk_window_fullscreen(GTK_WINDOW((*window)->widget()));
    } else {
        gtk_window_unfullscreen(GTK_WINDOW((*window)->widget()));
    }
    return Json(nullptr);
}

// What the person dropped on the page from a file manager; the page itself sees no paths.
Result<Json> dropped_paths(core::CommandCall& call) {
    auto window = calling_window(call);
    if (!window) return window.failure();
    return Json((*window)->dropped_paths());
}

Result<Json> set_webview_zoom(core::CommandCall& call) {
    const double value = call.args.number("value");
    if (call.args.failed()) return call.args.failure();
    // The negated comparison also refuses NaN, which compares false with everything, along with 0
    // and -1.
    if (!(value > 0)) return fail("invalid zoom value: " + std::to_string(value));
    auto window = calling_window(call);
    if (!window) return window.failure();
    webkit_web_view_set_zoom_level((*window)->view(), value);
    return Json(nullptr);
}

}  // namespace

void register_window_facility(core::CommandTable& facilities) {
    facilities.add("plugin:window|set_title", core::Runs::sync, set_title);
    facilities.add("plugin:window|hide", core::Runs::sync, hide);
    facilities.add("plugin:window|start_dragging", core::Runs::sync, start_dragging);
    facilities.add("plugin:window|dropped_paths", core::Runs::sync, dropped_paths);
    facilities.add("plugin:window|is_fullscreen", core::Runs::sync, is_fullscreen);
    facilities.add("plugin:window|set_fullscreen", core::Runs::sync, set_fullscreen);
    facilities.add("plugin:webview|set_webview_zoom", core::Runs::sync, set_webview_zoom);
}

}  // namespace varnok::shell::desktop
