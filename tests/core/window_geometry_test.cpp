/*
 * Checks how a window's saved size and place are read from JSON, written back, and fitted to the
 * screens present. Results are turned into short text by `describe`, so one string covers size,
 * place and the maximised state.
 */
#include "core/window_geometry.hpp"

#include "base/json.hpp"

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

// A missing place or an unset maximised state adds nothing to the text, so "1000x700" also says
// that both are absent.
std::string describe(const std::optional<WindowGeometry>& geometry) {
    if (!geometry) return "none";
    std::string text = std::to_string(geometry->width) + "x" + std::to_string(geometry->height);
    if (geometry->place) text += " at " + std::to_string(geometry->place->x) + "," + std::to_string(geometry->place->y);
    if (geometry->maximized) text += " maximised";
    return text;
}

// Size decides whether anything is read: a width that is missing, fractional, zero, negative or
// too large gives none. A faulty place or maximised value is dropped by itself and the size kept;
// x without y is no place.
TEST(WindowGeometry, ReadsWhatWasStoredAndLeavesOutWhatIsUnusable) {
    struct Case {
        const char* stored;
        const char* read;
    };
    for (const auto& [stored, read] : std::initializer_list<Case>{
             {R"({"width":1000,"height":700,"x":40,"y":-20,"maximized":true})", "1000x700 at 40,-20 maximised"},
             {R"({"width":1000,"height":700})", "1000x700"},
             {R"({"width":1000,"height":700,"x":40})", "1000x700"},
             {R"({"width":1000,"height":700,"x":"40","y":3})", "1000x700"},
             {R"({"width":1000,"height":700,"maximized":"yes"})", "1000x700"},
             {R"({"width":1000.5,"height":700})", "none"},
             {R"({"width":0,"height":700})", "none"},
             {R"({"width":-5,"height":700})", "none"},
             {R"({"width":99999999999,"height":700})", "none"},
             {R"({"height":700})", "none"},
             {R"([1000,700])", "none"},
             {R"(null)", "none"},
         }) {
        EXPECT_EQ(describe(read_window_geometry(Json::parse(stored))), read) << stored;
    }
}

// The second geometry has no place, so the round trip also covers leaving it out.
TEST(WindowGeometry, WhatIsStoredReadsBackTheSame) {
    for (const auto& geometry : {WindowGeometry{900, 600, WindowPlace{-10, 30}, true}, WindowGeometry{900, 600}}) {
        EXPECT_EQ(describe(read_window_geometry(window_geometry_json(geometry))), describe(geometry));
    }
}

// The size is settled before the place. The second screen spans 1920 to 3200 across and 0 to 1024
// down, so a 1000x700 window at 2800,500 moves to 3200 - 1000 = 2200 and 1024 - 700 = 324. A place
// on no screen is dropped while the size stays.
TEST(WindowGeometry, FitsTheScreensThereAreNow) {
    // Two monitors side by side, the left one's work area under a 30-pixel panel.
    const std::vector<ScreenArea> screens{{0, 30, 1920, 1050}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        WindowGeometry saved;
        const char* fitted;
    };
    for (const auto& [what, saved, fitted] : std::initializer_list<Case>{
             {"a window that fits stays", {1280, 800, WindowPlace{100, 100}}, "1280x800 at 100,100"},
             {"no place: the first screen's size", {4000, 3000, std::nullopt}, "1920x1050"},
             {"larger than its screen: cut to it", {3000, 2000, WindowPlace{2000, 10}}, "1280x1024 at 1920,0"},
             {"smaller than the smallest window: grown", {200, 100, WindowPlace{100, 100}}, "640x480 at 100,100"},
             {"hanging over the right edge: moved in", {1000, 700, WindowPlace{2800, 500}}, "1000x700 at 2200,324"},
             {"under the panel: moved below it", {1000, 700, WindowPlace{10, 0}}, "1000x700 at 10,30"},
             {"on an unplugged monitor: placed by the window system", {1000, 700, WindowPlace{5000, 100}}, "1000x700"},
             {"maximised stays maximised", {1000, 700, WindowPlace{10, 40}, true}, "1000x700 at 10,40 maximised"},
         }) {
        // 640 and 480 are the smallest width and height, to which the 200x100 window grows.
        EXPECT_EQ(describe(fit_on_screens(saved, screens, 640, 480)), fitted) << what;
    }
}

}  // namespace
}  // namespace varnok::core
