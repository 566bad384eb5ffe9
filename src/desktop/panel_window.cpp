#include "desktop/panel_window.hpp"

#include "desktop/windows.hpp"

#include <gtk/gtk.h>

#include <cmath>

namespace varnok::shell::desktop {
namespace {

constexpr const char* panel_label = "panel";
constexpr int smallest_width = 420;
constexpr int smallest_height = 98;

std::vector<app::Monitor> physical_monitors(GdkDisplay* display, int scale) {
    std::vector<app::Monitor> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        monitors.push_back({double(area.x * scale), double(area.y * scale), double(area.width * scale),
                            double(area.height * scale), double(scale)});
    }
    return monitors;
}

// Where the panel goes on the monitor under the pointer; nothing when the
// pointer is on none.
std::optional<std::pair<int, int>> placement(const app::PanelSize& inner) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!pointer) return std::nullopt;
    // GDK works in logical pixels; one scale applies to the whole X11 screen.
    GdkMonitor* first = gdk_display_get_monitor(display, 0);
    const int scale = first ? gdk_monitor_get_scale_factor(first) : 1;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    auto monitor = app::monitor_containing(physical_monitors(display, scale), {double(x * scale), double(y * scale)});
    if (!monitor) return std::nullopt;
    const app::Point at = app::panel_position(*monitor, inner);
    return std::pair{int(std::lround(at.x)), int(std::lround(at.y))};
}

}  // namespace

bool PanelWindow::exists() const { return Windows::instance().find(panel_label) != nullptr; }

Result<void> PanelWindow::open(const app::PanelSize& inner) {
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
    spec.position = placement(inner);
    spec.on_close_request = [this] { destroy(); };
    auto window = shell_.open_window(spec);
    if (!window || !window->widget()) return fail("the capture window could not be created");
    return focus();
}

Result<void> PanelWindow::focus() {
    auto window = Windows::instance().find(panel_label);
    if (!window) return fail("no panel window");
    window->focus();
    return {};
}

void PanelWindow::destroy() { shell_.close_window(panel_label); }

Result<void> PanelWindow::resize(double height) {
    auto window = Windows::instance().find(panel_label);
    if (!window || !window->widget()) return fail("no panel window");
    int width = 0, current_height = 0;
    gtk_window_get_size(GTK_WINDOW(window->widget()), &width, &current_height);
    gtk_window_resize(GTK_WINDOW(window->widget()), width, int(std::ceil(height)));
    return {};
}

}  // namespace varnok::shell::desktop
