/*
 * Shows a desktop notification for one card on a page's request. The four texts are read together,
 * so one check of the arguments covers them, and the ids are checked before the desktop is
 * touched.
 */
#include "commands/desktop/notification_commands.hpp"

#include "core/application.hpp"
#include "core/command_table.hpp"
#include "host/env/name_checks.hpp"

namespace varnok::app {
namespace {

Result<Json> notify_card(core::CommandCall& call) {
    core::Notification notification;
    notification.title = call.args.string("title");
    notification.body = call.args.string("body");
    notification.project = call.args.string("project");
    notification.card = call.args.string("card");
    if (call.args.failed()) return call.args.failure();
    // Both ids must be fit to stand as a single path component; a bad one ends the call with the
    // checker's own error text.
    if (auto checked = env::check_path_component("project id", notification.project); !checked) return checked.failure();
    if (auto checked = env::check_path_component("card id", notification.card); !checked) return checked.failure();
    if (!call.app.desktop()) return fail("the desktop is not set up yet");
    if (auto shown = call.app.desktop()->notify(notification); !shown) return shown.failure();
    return Json(nullptr);
}

}  // namespace

void register_notification_commands(core::CommandTable& table) { table.add("notify_card", core::Runs::sync, notify_card); }

}  // namespace varnok::app
