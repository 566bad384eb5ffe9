#pragma once
// A start that cannot go on, told in a window: started from the desktop's
// menu, nobody sees standard error.

#include <string>

namespace varnok::shell::desktop {

// Shows why in a message window titled "Varnok could not start" and returns once the person
// closes it. Needs GTK to be initialised; nothing else of the desktop.
void show_start_failure(const std::string& why, const std::string& details);

}  // namespace varnok::shell::desktop
