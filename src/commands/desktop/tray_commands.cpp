#include "commands/desktop/tray_commands.hpp"

#include "core/application.hpp"
#include "core/command_table.hpp"
#include "core/tray_menu.hpp"

namespace varnok::app {
namespace {

// The waiting form with a text, the normal one without.
Result<void> set_tray_form(core::Application& app, const std::optional<std::string>& waiting) {
    if (!app.desktop()) return fail("no tray icon");
    auto title = core::tray_title(waiting, platform::Environment::process());
    if (!title) return title.failure();
    return app.desktop()->set_tray(*title, core::tray_menu(waiting));
}

Result<Json> quit_waiting(core::CommandCall& call) {
    auto waiting = call.args.optional_string("waiting");
    if (call.args.failed()) return call.args.failure();
    if (auto set = set_tray_form(call.app, waiting); !set) return set.failure();
    return Json(nullptr);
}

// Whether a person can reach the tray's menu: without it, the pages offer its quit choices no other way.
Result<Json> tray_shown(core::CommandCall& call) { return Json(call.app.desktop() && call.app.desktop()->tray_shown()); }

}  // namespace

void register_tray_commands(core::CommandTable& table) {
    table.add("quit_waiting", core::Runs::sync, quit_waiting);
    table.add("tray_shown", core::Runs::sync, tray_shown);
}

}  // namespace varnok::app
