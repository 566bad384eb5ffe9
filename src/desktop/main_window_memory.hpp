#pragma once
// The main window's size, place (on X11; a Wayland window cannot say where it goes) and
// maximised state, kept in the state root across restarts: read before the window is made,
// written a moment after the person last moved, resized, maximised or restored it.

#include "core/window_geometry.hpp"
#include "desktop/web_window.hpp"

#include <string>

typedef struct _GdkEventConfigure GdkEventConfigure;
typedef struct _GdkEventWindowState GdkEventWindowState;

namespace varnok::shell::desktop {

class MainWindowMemory {
public:
    // Loop thread, with a display. `file` is where the geometry is kept.
    explicit MainWindowMemory(std::string file);
    ~MainWindowMemory();
    MainWindowMemory(const MainWindowMemory&) = delete;
    MainWindowMemory& operator=(const MainWindowMemory&) = delete;

    // The remembered size and place, fitted to today's screens, into the window's spec.
    void restore_into(WindowSpec& spec);
    // Maximises the made window as it was left, and follows its changes from now on.
    void follow(GtkWidget* window);

private:
    static int on_configure(GtkWidget* window, GdkEventConfigure* event, void* self);
    static int on_state(GtkWidget* window, GdkEventWindowState* event, void* self);
    void save_soon();
    void save();

    std::string file_;
    GtkWidget* window_ = nullptr;
    core::WindowGeometry current_{0, 0, std::nullopt};
    bool restored_maximized_ = false;
    unsigned save_timer_ = 0;
};

}  // namespace varnok::shell::desktop
