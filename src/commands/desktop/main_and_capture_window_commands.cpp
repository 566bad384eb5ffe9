/*
 * Shows the main window and runs the capture panel's life: open or focus, resize, close. Handlers
 * read and check their arguments first, then ask for the desktop, which may not exist yet, and
 * turn its outcome into JSON. Opening remembers which window was in front and closing gives the
 * focus back, both through the frontmost entry in the application's state, so the two commands
 * belong together.
 */
#include "commands/desktop/main_and_capture_window_commands.hpp"

#include "core/application.hpp"
#include "core/command_table.hpp"
#include "core/panel_geometry.hpp"
#include "core/second_start.hpp"
#include "core/show_main.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace varnok::app {
namespace {

constexpr std::string_view panel_size_record = "struct PanelSize";

// A missing result means the refusal is already recorded in `args`; a width of "x" reads: invalid
// type: string "x", expected f64.
std::optional<double> size_field(core::ArgReader& args, std::string_view key, const Json& field) {
    if (field.is_number()) return field.get<double>();
    args.reject(key, invalid_type(field, "f64"));
    return std::nullopt;
}

// {width, height}, or [width, height]; null or absent is no size.
std::optional<core::PanelSize> read_panel_size(core::ArgReader& args, std::string_view key) {
    const Json* value = args.value(key, false);
    if (!value) return std::nullopt;
    if (value->is_object()) {
        // Both keys are checked before either is read, since indexing a const object by a key it
        // lacks is undefined.
        for (const char* field : {"width", "height"}) {
            if (!value->contains(field)) {
                args.reject(key, "missing field `" + std::string(field) + "`");
                return std::nullopt;
            }
        }
        auto width = size_field(args, key, (*value)["width"]);
        if (!width) return std::nullopt;
        auto height = size_field(args, key, (*value)["height"]);
        if (!height) return std::nullopt;
        return core::PanelSize{*width, *height};
    }
    if (value->is_array()) {
        // An array must have exactly two elements: [300, 200, 1] is refused with "invalid length
        // 3, expected struct PanelSize with 2 elements".
        if (value->size() != 2) {
            args.reject(key, "invalid length " + std::to_string(value->size()) + ", expected " +
                                 std::string(panel_size_record) + " with 2 elements");
            return std::nullopt;
        }
        auto width = size_field(args, key, (*value)[0]);
        if (!width) return std::nullopt;
        auto height = size_field(args, key, (*value)[1]);
        if (!height) return std::nullopt;
        return core::PanelSize{*width, *height};
    }
    args.reject(key, invalid_type(*value, panel_size_record));
    return std::nullopt;
}

// The pointer inside a successful result is never null, so callers test the result alone.
Result<core::Desktop*> desktop_of(core::Application& app) {
    if (!app.desktop()) return fail("the desktop is not set up yet");
    return app.desktop();
}

// Null when the state holds no frontmost entry; opening and closing then go on without the focus
// handling.
core::Frontmost* frontmost_of(core::Application& app) {
    auto& frontmost = app.state().frontmost;
    return frontmost ? &*frontmost : nullptr;
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Turns an outcome without a value into a command's answer: null on success, the error text
// unchanged otherwise.
Result<Json> answer(const Result<void>& outcome) {
    if (!outcome) return outcome.failure();
    return Json(nullptr);
}

Result<Json> window_show(core::CommandCall& call) {
    core::show_main(call.app);
    return Json(nullptr);
}

// Whether a start asked for the capture panel since the main page last asked; the page opens it.
Result<Json> take_capture_request(core::CommandCall& call) { return Json(core::take_capture_request(call.app)); }

Result<Json> panel_open(core::CommandCall& call) {
    auto size = read_panel_size(call.args, "size");
    // read_panel_size answers no size both for an absent argument and for a bad one; this check
    // tells them apart.
    if (call.args.failed()) return call.args.failure();
    auto desktop = desktop_of(call.app);
    if (!desktop) return desktop.failure();
    // A second open only focuses the panel: its size argument is not used, and the remembered
    // window stays as it was, so the panel never overwrites it.
    if ((*desktop)->panel_exists()) return answer((*desktop)->focus_panel());
    // Must come before open_panel, while the earlier window is still in front. The process's own
    // id is passed along with the foreground window.
    if (auto* frontmost = frontmost_of(call.app)) core::remember_frontmost(*frontmost, (*desktop)->foreground(), getpid());
    return answer((*desktop)->open_panel(core::panel_inner_size(size)));
}

Result<Json> panel_close(core::CommandCall& call) {
    auto desktop = desktop_of(call.app);
    if (!desktop) return desktop.failure();
    // Done before the panel is destroyed, so that the foreground is read while the panel still
    // exists.
    if (auto* frontmost = frontmost_of(call.app)) core::restore_frontmost(*frontmost, (*desktop)->foreground());
    return answer((*desktop)->destroy_panel());
}

// A height of nothing or less would reach the window system as a huge
// unsigned size; it is refused here.
Result<Json> panel_resize(core::CommandCall& call) {
    const double height = call.args.number("height");
    if (call.args.failed()) return call.args.failure();
    // Written as !(height > 0) so that NaN, which fails every comparison, is refused together with
    // zero and negative heights; isfinite then catches infinity.
    if (!(height > 0) || !std::isfinite(height)) return fail("not a panel height: " + number_text(height));
    auto desktop = desktop_of(call.app);
    if (!desktop) return desktop.failure();
    return answer((*desktop)->resize_panel(height));
}

}  // namespace

void register_main_and_capture_window_commands(core::CommandTable& table) {
    table.add("panel_open", core::Runs::sync, panel_open);
    table.add("panel_close", core::Runs::sync, panel_close);
    table.add("panel_resize", core::Runs::sync, panel_resize);
    table.add("window_show", core::Runs::sync, window_show);
    table.add("take_capture_request", core::Runs::sync, take_capture_request);
}

}  // namespace varnok::app
