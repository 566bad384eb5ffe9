#pragma once
// Where the capture panel opens and how big: pure arithmetic, in logical
// pixels unless a name says physical.

#include <optional>
#include <vector>

namespace varnok::core {

struct PanelSize {
    double width;
    double height;
};

// The size the page saved after a resize by hand, kept to the smallest
// useful panel; the default size without one.
PanelSize panel_inner_size(const std::optional<PanelSize>& saved);

// A monitor's rectangle in physical pixels and its scale factor.
struct Monitor {
    double x;
    double y;
    double width;
    double height;
    double scale;
};

struct Point {
    double x;
    double y;
};

// The monitor whose rectangle holds the point (cut to whole pixels); no
// nearest-monitor fallback.
std::optional<Monitor> monitor_containing(const std::vector<Monitor>& monitors, Point physical);

// Centred across the monitor, a third of the free height above the panel.
Point panel_position(const Monitor& monitor, const PanelSize& inner);

// The size kept to the monitor it is shown on. A window far larger than its
// screen shows nothing more, but the web view still draws it whole: at
// 40000 x 40000 that held the event loop for tens of seconds.
PanelSize fit_on_monitor(const PanelSize& inner, const Monitor& monitor);

}  // namespace varnok::core
