/*
 * Raises the main window, and hides it or asks the pages to quit when it is closed.
 */
#include "core/show_main.hpp"

#include "base/json.hpp"
#include "core/application.hpp"

namespace varnok::core {

void show_main(Application& app) {
    // Empty until set-up has registered it.
    if (auto& frontmost = app.state().frontmost) forget_frontmost(*frontmost);
    if (app.desktop()) app.desktop()->raise_main();
}

void close_main(Application& app) {
    if (!app.desktop()) return;
    if (app.desktop()->tray_shown()) {
        app.desktop()->hide_main();
    } else {
        app.events().emit("varnok://quit", nullptr);
    }
}

}  // namespace varnok::core
