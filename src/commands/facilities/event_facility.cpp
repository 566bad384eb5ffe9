#include "commands/facilities/event_facility.hpp"

#include "app/application.hpp"
#include "app/command_table.hpp"
#include "host/event_emitter.hpp"

namespace varnok::shell {
namespace {

Result<Json> checked_name(const std::string& name) {
    if (!host::is_valid_event_name(name)) {
        return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
    return Json(nullptr);
}

Result<Json> emit(app::CommandCall& call) {
    auto event = call.args.string("event");
    const Json* payload = call.args.value("payload", false);
    if (call.args.failed()) return call.args.failure();
    if (auto checked = checked_name(event); !checked) return checked;
    call.app.events().emit(event, payload ? *payload : Json(nullptr));
    return Json(nullptr);
}

Result<Json> emit_to(app::CommandCall& call) {
    auto target = call.args.string("target");
    auto event = call.args.string("event");
    const Json* payload = call.args.value("payload", false);
    if (call.args.failed()) return call.args.failure();
    if (auto checked = checked_name(event); !checked) return checked;
    call.app.events().emit_to(target, event, payload ? *payload : Json(nullptr));
    return Json(nullptr);
}

}  // namespace

void register_event_facility(app::CommandTable& facilities) {
    facilities.add("plugin:event|emit", app::Runs::sync, emit);
    facilities.add("plugin:event|emit_to", app::Runs::sync, emit_to);
}

}  // namespace varnok::shell
