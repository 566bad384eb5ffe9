/*
 * Passes one command table to the five registration functions in turn, the updater's included, so
 * that a caller needs a single call and a further facility is added here.
 */
#include "desktop/desktop_facilities.hpp"

#include "desktop/dialog_facility.hpp"
#include "desktop/global_shortcut_facility.hpp"
#include "desktop/opener_facility.hpp"
#include "desktop/updater/updater_facility.hpp"
#include "desktop/window_facility.hpp"

namespace varnok::shell::desktop {

void register_desktop_facilities(core::CommandTable& facilities) {
    register_window_facility(facilities);
    register_dialog_facility(facilities);
    register_opener_facility(facilities);
    register_global_shortcut_facility(facilities);
    register_updater_facility(facilities);
}

}  // namespace varnok::shell::desktop
