/*
 * Passes events from a page on to every window or to one target. Both commands take the same path:
 * read the arguments, check the event name, check that the sending window may use it, then hand
 * the event to the application's emitter. Nothing is sent unless both checks pass.
 */
#include "commands/facilities/event_facility.hpp"

#include "context/permission_table.hpp"
#include "core/application.hpp"
#include "core/command_table.hpp"
#include "host/event_emitter.hpp"

#include <algorithm>

namespace varnok::shell {
namespace {

Result<Json> checked_name(const std::string& name) {
    if (!host::is_valid_event_name(name)) {
        return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
    // The null only marks success; callers pass a failure on and otherwise drop this value.
    return Json(nullptr);
}

// The capture panel's page may send only its own events; the main window may send any.
Result<Json> checked_sender(std::string_view window, const std::string& name) {
    // The restriction holds for the panel window alone; other windows pass without a look at the
    // list.
    if (context::window_bit(window) != context::panel_window) return Json(nullptr);
    // Copied from the permission table on the first panel event and kept for the life of the
    // process.
    static const std::vector<std::string> allowed = context::permission_table().panel_events;
    if (std::find(allowed.begin(), allowed.end(), name) != allowed.end()) return Json(nullptr);
    return fail("Event " + name + " not allowed for the panel window");
}

Result<Json> emit(core::CommandCall& call) {
    auto event = call.args.string("event");
    const Json* payload = call.args.value("payload", false);
    if (call.args.failed()) return call.args.failure();
    if (auto checked = checked_name(event); !checked) return checked;
    if (auto checked = checked_sender(call.window, event); !checked) return checked;
    // An absent payload is sent as null, so listeners get a payload either way.
    call.app.events().emit(event, payload ? *payload : Json(nullptr));
    return Json(nullptr);
}

Result<Json> emit_to(core::CommandCall& call) {
    auto target = call.args.string("target");
    auto event = call.args.string("event");
    const Json* payload = call.args.value("payload", false);
    if (call.args.failed()) return call.args.failure();
    if (auto checked = checked_name(event); !checked) return checked;
    if (auto checked = checked_sender(call.window, event); !checked) return checked;
    call.app.events().emit_to(target, event, payload ? *payload : Json(nullptr));
    return Json(nullptr);
}

}  // namespace

void register_event_facility(core::CommandTable& facilities) {
    facilities.add("plugin:event|emit", core::Runs::sync, emit);
    facilities.add("plugin:event|emit_to", core::Runs::sync, emit_to);
}

}  // namespace varnok::shell
