/*
 * Turns a tray item's id into a raised main window or an event for the pages; an unknown id does
 * nothing.
 */
#include "core/tray_choice.hpp"

#include "base/json.hpp"
#include "core/application.hpp"
#include "core/show_main.hpp"

namespace varnok::core {

void handle_menu_event(Application& app, std::string_view id) {
    if (id == "open") {
        show_main(app);
    } else if (id == "quit") {
        app.events().emit("varnok://quit", nullptr);
    } else if (id == "varnok://quit-now" || id == "varnok://cancel-quit" || id == "varnok://quit-when-finished") {
        // These ids are themselves the event names.
        app.events().emit(std::string(id), nullptr);
    }
}

}  // namespace varnok::core
