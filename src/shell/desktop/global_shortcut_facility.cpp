#include "shell/desktop/global_shortcut_facility.hpp"

#include "app/application.hpp"
#include "app/command_table.hpp"
#include "shell/accelerator.hpp"

#include <keybinder.h>

#include <map>
#include <memory>

namespace varnok::shell::desktop {
namespace {

// One grabbed combination and the page that asked for it.
struct Grab {
    app::Application* app;
    std::string window;
    int64_t callback;
    std::string accelerator;  // as the page wrote it
    std::string keystring;    // as the grabber reads it
};

// By accelerator; loop thread only.
std::map<std::string, std::unique_ptr<Grab>>& grabs() {
    static std::map<std::string, std::unique_ptr<Grab>> table;
    return table;
}

// The grabber reports presses only: a release never reaches the page.
void on_pressed(const char*, void* data) {
    auto* grab = static_cast<Grab*>(data);
    grab->app->events().call_back(grab->window, grab->callback,
                                  Json{{"shortcut", grab->accelerator}, {"state", "Pressed"}});
}

void release(const std::string& accelerator) {
    auto found = grabs().find(accelerator);
    if (found == grabs().end()) return;
    keybinder_unbind(found->second->keystring.c_str(), on_pressed);
    grabs().erase(found);
}

Result<void> grab(app::CommandCall& call, const std::string& accelerator, int64_t callback) {
    auto keystring = x11_accelerator(accelerator);
    if (!keystring) return keystring.failure();
    // A page that registers again (after a reload) takes its combination over.
    release(accelerator);
    auto entry = std::make_unique<Grab>(Grab{&call.app, std::string(call.window), callback, accelerator, *keystring});
    if (!keybinder_bind(keystring->c_str(), on_pressed, entry.get())) {
        return fail("could not take " + accelerator + ": the key combination is held elsewhere");
    }
    grabs()[accelerator] = std::move(entry);
    return {};
}

Result<Json> register_shortcuts(app::CommandCall& call) {
    auto shortcuts = call.args.strings("shortcuts");
    const Json* handler = call.args.value("handler", true);
    if (handler && !handler->is_number_integer()) call.args.reject("handler", app::invalid_type(*handler, "u32"));
    if (call.args.failed()) return call.args.failure();
    static const bool ready = [] {
        keybinder_init();
        // Match the key and the modifiers held, not the shifted symbol, so Shift combinations match.
        keybinder_set_use_cooked_accelerators(FALSE);
        return true;
    }();
    (void)ready;
    for (const auto& accelerator : shortcuts) {
        if (auto taken = grab(call, accelerator, handler->get<int64_t>()); !taken) return taken.failure();
    }
    return Json(nullptr);
}

Result<Json> unregister_shortcuts(app::CommandCall& call) {
    auto shortcuts = call.args.strings("shortcuts");
    if (call.args.failed()) return call.args.failure();
    for (const auto& accelerator : shortcuts) release(accelerator);
    return Json(nullptr);
}

}  // namespace

void register_global_shortcut_facility(app::CommandTable& facilities) {
    facilities.add("plugin:global-shortcut|register", app::Runs::sync, register_shortcuts);
    facilities.add("plugin:global-shortcut|unregister", app::Runs::sync, unregister_shortcuts);
}

}  // namespace varnok::shell::desktop
