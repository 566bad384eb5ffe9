/*
 * Checks the panel's arithmetic on plain numbers: its size from a saved one, its place on a
 * monitor, the cut to a monitor's size, and the choice of monitor by pointer.
 */
#include "core/panel_geometry.hpp"

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

// Each side is raised to its minimum by itself: 300x400 becomes 420x400, the height untouched.
// With nothing saved the size is 520x249.
TEST(PanelGeometry, InnerSizeKeepsToTheSmallestPanel) {
    struct Case {
        std::optional<PanelSize> saved;
        double width, height;
    } cases[] = {
        {std::nullopt, 520, 249},
        {PanelSize{300, 50}, 420, 98},
        {PanelSize{700, 400}, 700, 400},
        {PanelSize{300, 400}, 420, 400},
        {PanelSize{-10, 0}, 420, 98},
    };
    for (const auto& c : cases) {
        const PanelSize size = panel_inner_size(c.saved);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// Monitors are in physical pixels and the results in scaled ones. At scale 2, 1920x1080 counts as
// 960x540, so x is (960 - 520) / 2 = 220 and y is (540 - 249) / 3 = 97.
TEST(PanelGeometry, CentredAcrossWithAThirdOfTheFreeHeightAbove) {
    struct Case {
        Monitor monitor;
        PanelSize inner;
        double x, y;
    } cases[] = {
        {{0, 0, 1920, 1080, 1}, {520, 249}, 700, 277},
        {{0, 0, 1920, 1080, 2}, {520, 249}, 220, 97},
        {{1920, 0, 1280, 1024, 1}, {700, 400}, 2210, 208},
        {{2560, 200, 3840, 2160, 2}, {420, 98}, 1280 + 750, 100 + 982.0 / 3},
    };
    for (const auto& c : cases) {
        const Point at = panel_position(c.monitor, c.inner);
        EXPECT_DOUBLE_EQ(at.x, c.x);
        EXPECT_DOUBLE_EQ(at.y, c.y);
    }
}

// The limit is the scaled size too: 3840x2160 at scale 2 allows 1920x1080, so 40000x300 is cut to
// 1920x300.
TEST(PanelGeometry, ASizeKeepsToItsMonitor) {
    struct Case {
        PanelSize inner;
        Monitor monitor;
        double width, height;
    } cases[] = {
        {{520, 249}, {0, 0, 1920, 1080, 1}, 520, 249},
        {{40000, 40000}, {0, 0, 1920, 1080, 1}, 1920, 1080},
        {{40000, 300}, {1920, 0, 3840, 2160, 2}, 1920, 300},
        {{1e300, 1e300}, {0, 0, 1400, 900, 1}, 1400, 900},
    };
    for (const auto& c : cases) {
        const PanelSize size = fit_on_monitor(c.inner, c.monitor);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// The left edge belongs to a monitor and the right edge does not: 1919.9 is on the first, 1920 on
// the second.
TEST(PanelGeometry, OnlyTheMonitorUnderThePointerCounts) {
    const std::vector<Monitor> monitors = {{0, 0, 1920, 1080, 1}, {1920, 0, 1280, 1024, 1}};
    EXPECT_EQ(monitor_containing(monitors, {10, 10})->x, 0);
    EXPECT_EQ(monitor_containing(monitors, {1919.9, 500})->x, 0);
    EXPECT_EQ(monitor_containing(monitors, {1920, 1023})->x, 1920);
    // Below the smaller second monitor: no nearest monitor stands in.
    EXPECT_FALSE(monitor_containing(monitors, {2000, 1050}).has_value());
    EXPECT_FALSE(monitor_containing(monitors, {-1, 0}).has_value());
    EXPECT_FALSE(monitor_containing({}, {0, 0}).has_value());
}

}  // namespace
}  // namespace varnok::core
