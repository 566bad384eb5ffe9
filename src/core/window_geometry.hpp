#pragma once
// The main window's size, place and maximised state as kept across restarts: read from what
// was stored (anything unusable is left out) and fitted to the screens there are now.
// Logical pixels.

#include "base/json_fwd.hpp"

#include <optional>
#include <vector>

namespace varnok::core {

struct WindowPlace {
    int x;
    int y;
};

struct WindowGeometry {
    int width;
    int height;
    std::optional<WindowPlace> place;  // none where the session does not let a window say where it goes
    bool maximized = false;
};

// A monitor's work area: what panels and docks leave of it.
struct ScreenArea {
    int x;
    int y;
    int width;
    int height;
};

// None unless the record holds a usable width and height; a place or maximised flag that is
// not usable is left out alone.
std::optional<WindowGeometry> read_window_geometry(const Json& stored);
Json window_geometry_json(const WindowGeometry& geometry);

// The size kept between the smallest window and the work area it opens on; the place moved
// so that the whole window lies on that area, or dropped when it lies on no screen now (a
// monitor was unplugged). The first area is the one used without a place.
WindowGeometry fit_on_screens(const WindowGeometry& saved, const std::vector<ScreenArea>& areas, int min_width,
                              int min_height);

}  // namespace varnok::core
