/*
 * Finds the foreground window, the process it belongs to, and brings a window forward, over GDK's
 * own X connection. active and activate both ask has_ewmh_window_manager first: with such a
 * manager they read or request _NET_ACTIVE_WINDOW, without one they use the input focus and
 * stacking order. Properties are read through long_property, which turns a missing or malformed
 * one into an empty result. On a display that isn't X11, every method returns without doing
 * anything.
 */
#include "desktop/x11_foreground.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace varnok::shell::desktop {
namespace {

Display* x11_display() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

// One 32-bit item of a window's property (X11 hands them over as longs).
std::optional<unsigned long> long_property(Display* display, Window window, const char* name, Atom type) {
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    GdkDisplay* gdk = gdk_display_get_default();
    // The window may belong to another program and vanish at any moment; untrapped, the resulting
    // X error would end this process.
    gdk_x11_display_error_trap_push(gdk);
    const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type,
                                          &actual_type, &actual_format, &count, &remaining, &data);
    gdk_x11_display_error_trap_pop_ignored(gdk);
    std::optional<unsigned long> value;
    // A property of another type still returns Success, but with no items, so type, format and
    // count are all checked before the value is read.
    if (status == Success && data && actual_type == type && actual_format == 32 && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    // Xlib can allocate a buffer even when no item came back, so it is freed whether or not the
    // value was accepted.
    if (data) XFree(data);
    return value;
}

// The child of the root window that holds `window`.
Window top_level(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    // Climbs one parent at a time. With root > frame > client and focus in client, the first pass
    // moves to frame, and the second sees root as its parent and returns frame. The root itself
    // gives None.
    while (window != None && window != root) {
        Window root_return = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) return None;
        if (children) XFree(children);
        if (parent == root) return window;
        window = parent;
    }
    return None;
}

bool has_ewmh_window_manager(Display* display) {
    return long_property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).value_or(0) != 0;
}

}  // namespace

std::optional<core::NativeWindow> X11Foreground::active() {
    Display* display = x11_display();
    if (!display) return std::nullopt;
    if (has_ewmh_window_manager(display)) {
        auto window = long_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        // When the manager names no active window the answer is none; the input focus isn't
        // consulted as a second choice.
        if (window && *window != None) return *window;
        return std::nullopt;
    }
    Window focused = None;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    // None and PointerRoot are special focus values, not windows whose ancestors could be
    // searched.
    if (focused == None || focused == PointerRoot) return std::nullopt;
    const Window window = top_level(display, focused);
    if (window == None) return std::nullopt;
    return window;
}

std::optional<pid_t> X11Foreground::owner(core::NativeWindow window) {
    Display* display = x11_display();
    if (!display) return std::nullopt;
    auto pid = long_property(display, window, "_NET_WM_PID", XA_CARDINAL);
    // The pid is a property that the window's own program sets, so a window without it has no
    // known owner.
    if (!pid || *pid == 0) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

void X11Foreground::activate(core::NativeWindow window) {
    Display* display = x11_display();
    if (!display) return;
    GdkDisplay* gdk = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk);
    if (has_ewmh_window_manager(display)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager: the request of a program acting for the user
        event.xclient.data.l[1] = CurrentTime;
        // The message goes to the root window, with the event masks through which a window manager
        // receives such requests; the target is named in xclient.window.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    // The requests above may still sit in Xlib's output buffer; this sends them without waiting
    // for a reply.
    XFlush(display);
    gdk_x11_display_error_trap_pop_ignored(gdk);
}

}  // namespace varnok::shell::desktop
