#pragma once
// A system-wide key combination a page took, and how its presses reach that page.

#include "core/application.hpp"

#include <cstdint>
#include <string>

namespace varnok::shell::desktop {

// What a desktop answers when neither an X11 grab nor a desktop portal can take a combination;
// the pages tell it from a refusal and offer the command to bind instead.
inline constexpr const char* no_global_shortcuts = "this desktop lets no app take a key combination";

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
