#pragma once
// Bringing the main window forward, as the tray, a second start and the
// pages ask for it, and what closing it does.

namespace varnok::core {

class Application;

// Forgets the remembered foreground window, then brings the main window forward.
void show_main(Application& app);

// The person closed the main window. While the tray icon is shown it only hides (the tray
// brings it back); where nothing shows the tray, a hidden window could never come back nor
// the app be ended, so the close asks the pages to quit as the tray's "Quit Varnok" does.
void close_main(Application& app);

}  // namespace varnok::core
