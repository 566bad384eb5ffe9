#include "desktop/x11_shortcuts.hpp"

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
    ShortcutTarget target;
    std::string keystring;    // as the grabber reads it
    unsigned keycode = 0;     // of the combination's key
    guint release_watch = 0;  // while the key is held
};

// How often a held key is looked at for its release.
constexpr guint release_poll_ms = 20;

// By accelerator.
std::map<std::string, std::unique_ptr<Grab>>& grabs() {
    static std::map<std::string, std::unique_ptr<Grab>> table;
    return table;
}

Display* grab_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

bool key_is_down(unsigned keycode) {
    Display* display = grab_display();
    if (!display) return false;
    char keys[32];
    XQueryKeymap(display, keys);
    return keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8)));
}

gboolean watch_release(gpointer data) {
    auto* grab = static_cast<Grab*>(data);
    if (key_is_down(grab->keycode)) return G_SOURCE_CONTINUE;
    grab->release_watch = 0;
    grab->target.send("Released");
    return G_SOURCE_REMOVE;
}

// The grabber reports presses only, and again for each repeat of a held key:
// one press is sent, and the release once the key is up.
void on_pressed(const char*, void* data) {
    auto* grab = static_cast<Grab*>(data);
    if (grab->release_watch) return;
    grab->target.send("Pressed");
    grab->release_watch = g_timeout_add(release_poll_ms, watch_release, grab);
}

unsigned keycode_of(const std::string& keystring) {
    Display* display = grab_display();
    if (!display) return 0;
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(keystring.c_str(), &key, &modifiers);
    return XKeysymToKeycode(display, key);
}

void start_grabber() {
    static const bool started = [] {
        keybinder_init();
        // Match the key and the modifiers held, not the shifted symbol, so Shift combinations match.
        keybinder_set_use_cooked_accelerators(FALSE);
        return true;
    }();
    (void)started;
}

}  // namespace

bool grabs_on_x11() { return grab_display() != nullptr; }

Result<void> x11_take(ShortcutTarget target) {
    auto keystring = page_access::x11_accelerator(target.accelerator);
    if (!keystring) return keystring.failure();
    start_grabber();
    const std::string accelerator = target.accelerator;
    x11_release(accelerator);
    auto entry = std::make_unique<Grab>(Grab{std::move(target), *keystring, keycode_of(*keystring)});
    if (!keybinder_bind(keystring->c_str(), on_pressed, entry.get())) {
        return fail("could not take " + accelerator + ": " + held_elsewhere);
    }
    grabs()[accelerator] = std::move(entry);
    return {};
}

void x11_release(const std::string& accelerator) {
    auto found = grabs().find(accelerator);
    if (found == grabs().end()) return;
    keybinder_unbind(found->second->keystring.c_str(), on_pressed);
    if (found->second->release_watch) g_source_remove(found->second->release_watch);
    grabs().erase(found);
}

}  // namespace varnok::shell::desktop
