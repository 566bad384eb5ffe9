/*
 * Clears the remembered foreground window and raises the main one, skipping whichever is absent.
 */
#include "app/show_main.hpp"

#include "app/application.hpp"

namespace varnok::app {

void show_main(Application& app) {
    if (auto& frontmost = app.state().frontmost) forget_frontmost(*frontmost);
    if (app.desktop()) app.desktop()->raise_main();
}

}  // namespace varnok::app
