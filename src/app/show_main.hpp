#pragma once
// Bringing the main window forward, as the tray, a second start and the
// pages ask for it.

namespace varnok::app {

class Application;

// Forgets the remembered foreground window, then brings the main window forward.
void show_main(Application& app);

}  // namespace varnok::app
