#include "desktop/global_shortcut_facility.hpp"

#include "core/application.hpp"
#include "core/command_table.hpp"
#include "page_access/accelerator.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <map>
#include <memory>

namespace varnok::shell::desktop {
namespace {

// One grabbed combination and the page that asked for it.
struct Grab {
    core::Application* app;
    std::string window;
    int64_t callback;
    std::string accelerator;  // as the page wrote it
    std::string keystring;    // as the grabber reads it
    unsigned keycode = 0;     // of the combination's key
    guint release_watch = 0;  // while the key is held
};

// How often a held key is looked at for its release.
constexpr guint release_poll_ms = 20;

// By accelerator; loop thread only.
std::map<std::string, std::unique_ptr<Grab>>& grabs() {
    static std::map<std::string, std::unique_ptr<Grab>> table;
    return table;
}

void send_state(const Grab& grab, const char* state) {
    grab.app->events().call_back(grab.window, grab.callback, Json{{"shortcut", grab.accelerator}, {"state", state}});
}

bool key_is_down(unsigned keycode) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    char keys[32];
    XQueryKeymap(gdk_x11_display_get_xdisplay(display), keys);
    return keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8)));
}

gboolean watch_release(gpointer data) {
    auto* grab = static_cast<Grab*>(data);
    if (key_is_down(grab->keycode)) return G_SOURCE_CONTINUE;
    grab->release_watch = 0;
    send_state(*grab, "Released");
    return G_SOURCE_REMOVE;
}

// The grabber reports presses only, and again for each repeat of a held key:
// one press is sent, and the release once the key is up.
void on_pressed(const char*, void* data) {
    auto* grab = static_cast<Grab*>(data);
    if (grab->release_watch) return;
    send_state(*grab, "Pressed");
    grab->release_watch = g_timeout_add(release_poll_ms, watch_release, grab);
}

unsigned keycode_of(const std::string& keystring) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return 0;
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(keystring.c_str(), &key, &modifiers);
    return XKeysymToKeycode(gdk_x11_display_get_xdisplay(display), key);
}

void release(const std::string& accelerator) {
    auto found = grabs().find(accelerator);
    if (found == grabs().end()) return;
    keybinder_unbind(found->second->keystring.c_str(), on_pressed);
    if (found->second->release_watch) g_source_remove(found->second->release_watch);
    grabs().erase(found);
}

Result<void> grab(core::CommandCall& call, const std::string& accelerator, int64_t callback) {
    auto keystring = page_access::x11_accelerator(accelerator);
    if (!keystring) return keystring.failure();
    // A page that registers again (after a reload) takes its combination over.
    release(accelerator);
    auto entry = std::make_unique<Grab>(
        Grab{&call.app, std::string(call.window), callback, accelerator, *keystring, keycode_of(*keystring)});
    if (!keybinder_bind(keystring->c_str(), on_pressed, entry.get())) {
        return fail("could not take " + accelerator + ": the key combination is held elsewhere");
    }
    grabs()[accelerator] = std::move(entry);
    return {};
}

Result<Json> register_shortcuts(core::CommandCall& call) {
    auto shortcuts = call.args.strings("shortcuts");
    const Json* handler = call.args.value("handler", true);
    if (handler && !handler->is_number_integer()) call.args.reject("handler", invalid_type(*handler, "u32"));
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
    // A page takes a shortcut only to open the capture panel: from now on the panel is made
    // ahead, so that a press only shows it.
    if (auto* desktop = call.app.desktop()) desktop->prepare_panel();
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
    facilities.add("plugin:global-shortcut|register", core::Runs::sync, register_shortcuts);
    facilities.add("plugin:global-shortcut|unregister", core::Runs::sync, unregister_shortcuts);
}

}  // namespace varnok::shell::desktop
