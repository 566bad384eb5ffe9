/*
 * Turns stored JSON into a window geometry and back, and fits a geometry to a list of screens.
 * Reading gives up on the record only for a bad width or height, and the writer uses the same keys
 * as the reader. Fitting picks one work area, clamps the size to it and moves the place last,
 * since the place depends on the final size.
 */
#include "core/window_geometry.hpp"

#include "base/json.hpp"

#include <algorithm>

namespace varnok::core {
namespace {

// Far beyond any screen; a larger number is no window size but a damaged file.
constexpr int largest_coordinate = 1 << 20;

std::optional<int> whole_number(const Json& record, const char* key, int smallest) {
    auto field = record.find(key);
    if (field == record.end() || !field->is_number_integer()) return std::nullopt;
    const auto value = field->get<int64_t>();
    // The range is checked on 64 bits before the cast: 4294967297 is refused here, where narrowing
    // it first would have made it 1.
    if (value < smallest || value > largest_coordinate) return std::nullopt;
    return static_cast<int>(value);
}

bool overlaps(const WindowGeometry& window, const WindowPlace& place, const ScreenArea& area) {
    // The comparisons are strict, so touching edges do not count: a window at x 1920 is not on an
    // area that spans 0 to 1920.
    return place.x < area.x + area.width && place.x + window.width > area.x && place.y < area.y + area.height &&
           place.y + window.height > area.y;
}

int kept_within(int start, int length, int area_start, int area_length) {
    // A start of 1800 with length 800 on an area 0 to 1920 becomes 1120. The max comes last, so a
    // window longer than the area begins at the area's start.
    return std::max(area_start, std::min(start, area_start + area_length - length));
}

}  // namespace

std::optional<WindowGeometry> read_window_geometry(const Json& stored) {
    if (!stored.is_object()) return std::nullopt;
    auto width = whole_number(stored, "width", 1);
    auto height = whole_number(stored, "height", 1);
    if (!width || !height) return std::nullopt;
    WindowGeometry geometry{*width, *height, std::nullopt, false};
    auto x = whole_number(stored, "x", -largest_coordinate);
    auto y = whole_number(stored, "y", -largest_coordinate);
    if (x && y) geometry.place = WindowPlace{*x, *y};
    auto maximized = stored.find("maximized");
    geometry.maximized = maximized != stored.end() && maximized->is_boolean() && maximized->get<bool>();
    return geometry;
}

Json window_geometry_json(const WindowGeometry& geometry) {
    Json record = {{"width", geometry.width}, {"height", geometry.height}};
    if (geometry.place) {
        record["x"] = geometry.place->x;
        record["y"] = geometry.place->y;
    }
    record["maximized"] = geometry.maximized;
    return record;
}

WindowGeometry fit_on_screens(const WindowGeometry& saved, const std::vector<ScreenArea>& areas, int min_width,
                              int min_height) {
    WindowGeometry fitted = saved;
    if (areas.empty()) return fitted;
    const ScreenArea* area = &areas.front();
    if (saved.place) {
        auto on = std::find_if(areas.begin(), areas.end(),
                               [&](const ScreenArea& each) { return overlaps(saved, *saved.place, each); });
        if (on == areas.end()) {
            fitted.place.reset();
        } else {
            area = &*on;
        }
    }
    // The minimum wins over the area: with a minimum of 600 on an area 500 wide the width is 600.
    fitted.width = std::max(min_width, std::min(saved.width, area->width));
    fitted.height = std::max(min_height, std::min(saved.height, area->height));
    if (fitted.place) {
        fitted.place->x = kept_within(fitted.place->x, fitted.width, area->x, area->width);
        fitted.place->y = kept_within(fitted.place->y, fitted.height, area->y, area->height);
    }
    return fitted;
}

}  // namespace varnok::core
