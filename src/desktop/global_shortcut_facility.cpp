#include "desktop/global_shortcut_facility.hpp"

#include "core/application.hpp"
#include "core/command_table.hpp"
#include "desktop/portal_shortcuts.hpp"
#include "desktop/x11_shortcuts.hpp"

#include <future>
#include <memory>

namespace varnok::shell::desktop {
namespace {

// On X11 the combination is grabbed at once; elsewhere the desktop portal answers later, and
// perhaps only after the person chose in its dialog.
void take(ShortcutTarget target, ShortcutTaken taken) {
    if (grabs_on_x11()) return taken(x11_take(std::move(target)));
    portal_take(std::move(target), std::move(taken));
}

void release(const std::string& accelerator) {
    if (grabs_on_x11()) return x11_release(accelerator);
    portal_release(accelerator);
}

// Takes the combinations one after the other on the loop; the first refusal ends it.
void take_each(std::shared_ptr<std::vector<ShortcutTarget>> targets, size_t next,
               std::shared_ptr<std::promise<Result<void>>> answer) {
    if (next == targets->size()) return answer->set_value({});
    take((*targets)[next], [targets, next, answer](Result<void> taken) {
        if (!taken) return answer->set_value(taken);
        take_each(targets, next + 1, answer);
    });
}

// Runs on a worker: the portal's answer may take as long as the person takes to choose.
Result<Json> register_shortcuts(core::CommandCall& call) {
    auto shortcuts = call.args.strings("shortcuts");
    const Json* handler = call.args.value("handler", true);
    if (handler && !handler->is_number_integer()) call.args.reject("handler", invalid_type(*handler, "u32"));
    if (call.args.failed()) return call.args.failure();
    auto targets = std::make_shared<std::vector<ShortcutTarget>>();
    for (const auto& accelerator : shortcuts) {
        targets->push_back({&call.app, std::string(call.window), handler->get<int64_t>(), accelerator});
    }
    auto answer = std::make_shared<std::promise<Result<void>>>();
    auto taken = answer->get_future();
    core::Application& app = call.app;
    app.loop().post([targets, answer] { take_each(targets, 0, answer); });
    if (auto outcome = taken.get(); !outcome) return outcome.failure();
    // A page takes a shortcut only to open the capture panel: from now on the panel is made
    // ahead, so that a press only shows it.
    app.loop().post([&app] {
        if (auto* desktop = app.desktop()) desktop->prepare_panel();
    });
    return Json(nullptr);
}

Result<Json> unregister_shortcuts(core::CommandCall& call) {
    auto shortcuts = call.args.strings("shortcuts");
    if (call.args.failed()) return call.args.failure();
    for (const auto& accelerator : shortcuts) release(accelerator);
    return Json(nullptr);
}

}  // namespace

void register_global_shortcut_facility(core::CommandTable& facilities) {
    facilities.add("plugin:global-shortcut|register", core::Runs::async, register_shortcuts);
    facilities.add("plugin:global-shortcut|unregister", core::Runs::sync, unregister_shortcuts);
}

}  // namespace varnok::shell::desktop
