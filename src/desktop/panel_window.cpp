#include "desktop/panel_window.hpp"

#include "desktop/activation.hpp"
#include "desktop/windows.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>

namespace varnok::shell::desktop {
namespace {

constexpr const char* panel_label = "panel";
constexpr int smallest_width = 420;
constexpr int smallest_height = 98;

// GDK works in logical pixels; one scale applies to the whole X11 screen.
int screen_scale(GdkDisplay* display) {
    GdkMonitor* first = gdk_display_get_monitor(display, 0);
    return first ? gdk_monitor_get_scale_factor(first) : 1;
}

core::Monitor physical_monitor(GdkMonitor* monitor, int scale) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return {double(area.x * scale), double(area.y * scale), double(area.width * scale), double(area.height * scale),
            double(scale)};
}

std::vector<core::Monitor> physical_monitors(GdkDisplay* display, int scale) {
    std::vector<core::Monitor> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        monitors.push_back(physical_monitor(gdk_display_get_monitor(display, i), scale));
    }
    return monitors;
}

// The monitor under the pointer; nothing when the pointer is on none.
std::optional<core::Monitor> monitor_under_pointer(GdkDisplay* display) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!pointer) return std::nullopt;
    const int scale = screen_scale(display);
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return core::monitor_containing(physical_monitors(display, scale), {double(x * scale), double(y * scale)});
}

// The monitor the window is on, or, before it is, the one it will open on.
std::optional<core::Monitor> monitor_of(GdkDisplay* display, GdkWindow* window) {
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(display, window) : nullptr;
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    return physical_monitor(monitor, screen_scale(display));
}

// Brings the window forward with the focus, stamped with the X server's time now. GTK would
// stamp it with the time of this program's last input event, which is older than the focus
// the closing panel handed to another program; the server and window managers ignore such
// a request.
void present_now(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    const guint32 now = window && GDK_IS_X11_WINDOW(window) ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME;
    present_window(GTK_WINDOW(widget), now);
}

bool on_wayland(GtkWidget* widget) { return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget)); }

// A tiling compositor floats a dialog whose size is fixed rather than tiling it beside the
// others; on X11 the panel keeps its place above the others and stays resizable.
void float_on_wayland(GtkWidget* widget) {
    if (!on_wayland(widget)) return;
    gtk_window_set_type_hint(GTK_WINDOW(widget), GDK_WINDOW_TYPE_HINT_DIALOG);
}

// A modal dialog holds the keys of every window in its group: in the group of its own, the panel
// takes typing while a dialog of the main window (a folder picker, a question) is open.
void keep_apart_from_dialogs(GtkWidget* widget) {
    GtkWindowGroup* own = gtk_window_group_new();
    gtk_window_group_add_window(own, GTK_WINDOW(widget));
    g_object_unref(own);  // held by the window from here on
}

// Sets the inner size, and on Wayland holds the window to it (the page sets its height again).
void set_inner_size(GtkWidget* widget, const core::PanelSize& inner) {
    const int width = int(std::lround(inner.width)), height = int(std::lround(inner.height));
    if (on_wayland(widget)) {
        GdkGeometry fixed{};
        fixed.min_width = fixed.max_width = width;
        fixed.min_height = fixed.max_height = height;
        gtk_window_set_geometry_hints(GTK_WINDOW(widget), nullptr, &fixed,
                                      GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    }
    gtk_window_resize(GTK_WINDOW(widget), width, height);
}

}  // namespace

bool PanelWindow::exists() const { return shown() != nullptr; }

std::shared_ptr<WebWindow> PanelWindow::shown() const {
    auto window = Windows::instance().find(panel_label);
    return window && window->widget() && gtk_widget_get_visible(window->widget()) ? window : nullptr;
}

WindowSpec PanelWindow::spec(const core::PanelSize& inner) {
    WindowSpec spec{panel_label,
                    "panel.html",
                    "File a task",
                    int(std::lround(inner.width)),
                    int(std::lround(inner.height)),
                    smallest_width,
                    smallest_height};
    spec.decorated = false;
    spec.keep_above = true;
    spec.skip_taskbar = true;
    spec.hide_on_close = false;
    spec.on_every_desktop = true;
    spec.shown = false;  // placed and shown by `open`
    spec.on_close_request = [this] { destroy(); };
    spec.shares_process_with = "main";
    return spec;
}

std::shared_ptr<WebWindow> PanelWindow::make(const core::PanelSize& inner) {
    auto window = shell_.open_window(spec(inner));
    if (!window || !window->widget()) return nullptr;
    float_on_wayland(window->widget());
    keep_apart_from_dialogs(window->widget());
    return window;
}

void PanelWindow::prepare() {
    made_ahead_ = true;
    if (!Windows::instance().find(panel_label)) make(core::panel_inner_size(std::nullopt));
}

Result<void> PanelWindow::open(const core::PanelSize& asked) {
    // Kept to the monitor under the pointer, where it opens; without one, to the monitor the shell puts it on.
    GdkDisplay* display = gdk_display_get_default();
    const auto under_pointer = display ? monitor_under_pointer(display) : std::nullopt;
    const auto shown_on = under_pointer ? under_pointer : display ? monitor_of(display, nullptr) : std::nullopt;
    const core::PanelSize inner = shown_on ? core::fit_on_monitor(asked, *shown_on) : asked;
    auto window = Windows::instance().find(panel_label);
    if (!window || !window->widget()) {
        // Not made ahead: made now, hidden, and shown below as one made ahead would be.
        window = make(inner);
        if (!window) return fail("the capture window could not be created");
    }
    // Only its size and place are set before it shows; on Wayland the compositor places it.
    set_inner_size(window->widget(), inner);
    if (under_pointer && !on_wayland(window->widget())) {
        const core::Point at = core::panel_position(*under_pointer, inner);
        gtk_window_move(GTK_WINDOW(window->widget()), int(std::lround(at.x)), int(std::lround(at.y)));
    }
    gtk_widget_show_all(window->widget());
    return focus();
}

Result<void> PanelWindow::focus() {
    auto window = shown();
    if (!window) return fail("no panel window");
    present_now(window->widget());
    return {};
}

PanelWindow::~PanelWindow() {
    if (remake_source_) g_source_remove(remake_source_);
}

void PanelWindow::destroy() {
    shell_.close_window(panel_label);
    if (!made_ahead_ || remake_source_) return;
    // The next one is made once the closing call has returned, off the way of the focus going back.
    remake_source_ = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<PanelWindow*>(data);
            self->remake_source_ = 0;
            self->prepare();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

Result<void> PanelWindow::resize(double height) {
    auto window = shown();
    if (!window) return fail("no panel window");
    int width = 0, current_height = 0;
    gtk_window_get_size(GTK_WINDOW(window->widget()), &width, &current_height);
    core::PanelSize inner{double(width), std::ceil(height)};
    GdkDisplay* display = gtk_widget_get_display(window->widget());
    if (auto monitor = monitor_of(display, gtk_widget_get_window(window->widget()))) {
        inner = core::fit_on_monitor(inner, *monitor);
    }
    set_inner_size(window->widget(), inner);
    return {};
}

}  // namespace varnok::shell::desktop
