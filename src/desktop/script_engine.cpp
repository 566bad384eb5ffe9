/*
 * Limits the script engine's garbage collector to two markers, unless the environment already sets
 * a number.
 */
#include "desktop/script_engine.hpp"

#include "desktop/toolkit_settings.hpp"

namespace varnok::shell::desktop {

void collect_page_garbage_on_two_threads() { set_for_own_toolkits("JSC_numberOfGCMarkers", "2"); }

}  // namespace varnok::shell::desktop
