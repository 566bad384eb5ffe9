/*
 * Works out the capture panel's size, monitor and place without touching a window.
 */
#include "core/panel_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace varnok::core {
namespace {

constexpr PanelSize default_size{520, 249};
constexpr PanelSize smallest_size{420, 98};

}  // namespace

// Each side is raised on its own: a saved 300 x 500 becomes 420 x 500.
PanelSize panel_inner_size(const std::optional<PanelSize>& saved) {
    if (!saved) return default_size;
    return {std::max(saved->width, smallest_size.width), std::max(saved->height, smallest_size.height)};
}

std::optional<Monitor> monitor_containing(const std::vector<Monitor>& monitors, Point physical) {
    const double x = std::trunc(physical.x);
    const double y = std::trunc(physical.y);
    for (const auto& monitor : monitors) {
        // The far edges are left out, so of two monitors side by side at 0 and 1920, x = 1920
        // falls only in the second.
        if (x >= monitor.x && x < monitor.x + monitor.width && y >= monitor.y && y < monitor.y + monitor.height) {
            return monitor;
        }
    }
    return std::nullopt;
}

PanelSize fit_on_monitor(const PanelSize& inner, const Monitor& monitor) {
    return {std::min(inner.width, monitor.width / monitor.scale), std::min(inner.height, monitor.height / monitor.scale)};
}

// On 3840 x 2160 at scale 2, a 520 x 249 panel lands at (1920 - 520) / 2 = 700 and (1080 - 249) /
// 3 = 277.
Point panel_position(const Monitor& monitor, const PanelSize& inner) {
    const double s = monitor.scale;
    return {monitor.x / s + (monitor.width / s - inner.width) / 2, monitor.y / s + (monitor.height / s - inner.height) / 3};
}

}  // namespace varnok::core
