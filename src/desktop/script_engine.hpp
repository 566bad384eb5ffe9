#pragma once
// What the pages' script engine is told, through the environment its web process inherits.

namespace varnok::shell::desktop {

// The engine's collector marks the heap on a helper thread per core. The pages' heap is about
// 10 MB: two threads mark it in no longer a pause (4 to 7 ms at start, on eight cores, against 6
// to 9 ms with eight), and each further one only spins beside them, so a collection after a
// project switch took every core for a moment, from the person's agents and builds too. Set as
// toolkit_settings.hpp says.
void collect_page_garbage_on_two_threads();

}  // namespace varnok::shell::desktop
