#pragma once
// A system-wide key combination a page took, and how its presses reach that page.

#include "core/application.hpp"

#include <cstdint>
#include <string>

namespace varnok::shell::desktop {

// How a combination is refused where no other program holds it, as the pages tell them apart
// (src/bridge/global-shortcut.ts): neither an X11 grab nor a desktop portal is to be had, the
// portal refused the binding, or the person cancelled the portal's dialog. The pages offer the
// command to bind instead.
inline constexpr const char* no_global_shortcuts = "this desktop lets no app take a key combination";
inline constexpr const char* portal_refused = "the desktop portal refused it";
inline constexpr const char* portal_cancelled = "it was cancelled in the desktop's dialog";
// An X11 grab another client holds.
inline constexpr const char* held_elsewhere = "the key combination is held elsewhere";

struct ShortcutTarget {
    core::Application* app;
    std::string window;
    int64_t callback;
    std::string accelerator;  // as the page wrote it

    // "Pressed" or "Released".
    void send(const char* state) const {
        app->events().call_back(window, callback, Json{{"shortcut", accelerator}, {"state", state}});
    }
};

}  // namespace varnok::shell::desktop
