/*
 * Carries the main window's geometry from one run to the next through a JSON file. Before the
 * window exists, the stored values are read, fitted to the present screens and written into its
 * spec; once it exists, GTK signals keep `current_` up to date. Each change restarts a short
 * timer, and only its firing writes the file. `restore_into` has to run before `follow`, which
 * applies the maximised state read there.
 */
#include "desktop/main_window_memory.hpp"

#include "base/json.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>

namespace varnok::shell::desktop {
namespace {

// Long enough for a drag's stream of sizes to settle into one write.
constexpr unsigned save_delay_ms = 400;

bool places_windows(GdkDisplay* display) { return display && GDK_IS_X11_DISPLAY(display); }

// The primary monitor goes in first and is skipped in the loop, so it appears once. Work areas
// leave out panels and docks. Without a display the list is empty.
std::vector<core::ScreenArea> screen_areas(GdkDisplay* display) {
    std::vector<core::ScreenArea> areas;
    if (!display) return areas;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    auto add = [&](GdkMonitor* monitor) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(monitor, &area);
        areas.push_back({area.x, area.y, area.width, area.height});
    };
    if (primary) add(primary);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor != primary) add(monitor);
    }
    return areas;
}

std::optional<core::WindowGeometry> read_stored(const std::string& file) {
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(file.c_str(), &text, &length, nullptr)) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value rather than a throw, and
    // `read_window_geometry` decides what to make of it.
    Json stored = Json::parse(std::string_view(text, length), nullptr, false);
    g_free(text);
    return core::read_window_geometry(stored);
}

}  // namespace

MainWindowMemory::MainWindowMemory(std::string file) : file_(std::move(file)) {}

MainWindowMemory::~MainWindowMemory() {
    // The timer and both signal handlers hold a bare pointer to this object, so they must be gone
    // before it is.
    if (save_timer_) g_source_remove(save_timer_);
    if (window_) g_signal_handlers_disconnect_by_data(window_, this);
}

void MainWindowMemory::restore_into(WindowSpec& spec) {
    // Starts from the spec's own size, so `current_` is usable even when nothing was stored.
    current_ = core::WindowGeometry{spec.width, spec.height, std::nullopt};
    auto stored = read_stored(file_);
    if (!stored) return;
    GdkDisplay* display = gdk_display_get_default();
    if (!places_windows(display)) stored->place.reset();
    current_ = core::fit_on_screens(*stored, screen_areas(display), spec.min_width, spec.min_height);
    spec.width = current_.width;
    spec.height = current_.height;
    if (current_.place) spec.position = std::pair{current_.place->x, current_.place->y};
    // Kept for `follow`, since there is no window to maximise yet. `current_` already carries the
    // flag, so the resulting state event causes no write.
    restored_maximized_ = current_.maximized;
}

void MainWindowMemory::follow(GtkWidget* window) {
    window_ = window;
    if (restored_maximized_) gtk_window_maximize(GTK_WINDOW(window));
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
}

// The size and place to come back to: those of the window neither maximised nor full screen.
int MainWindowMemory::on_configure(GtkWidget* window, GdkEventConfigure*, void* self) {
    auto* memory = static_cast<MainWindowMemory*>(self);
    GdkWindow* shown = gtk_widget_get_window(window);
    const auto state = shown ? gdk_window_get_state(shown) : GdkWindowState{};
    // A window of 1200x800 maximised to 1920x1080 keeps 1200x800 in `current_`, which is what
    // unmaximising after a restart needs. FALSE lets GTK's other handlers see the event.
    if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    memory->current_.width = width;
    memory->current_.height = height;
    if (places_windows(gtk_widget_get_display(window))) {
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(window), &x, &y);
        memory->current_.place = core::WindowPlace{x, y};
    }
    memory->save_soon();
    return FALSE;
}

int MainWindowMemory::on_state(GtkWidget*, GdkEventWindowState* event, void* self) {
    auto* memory = static_cast<MainWindowMemory*>(self);
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // State events also arrive for focus and other changes; only a flip of the maximised bit is
    // worth a write.
    if (maximized != memory->current_.maximized) {
        memory->current_.maximized = maximized;
        memory->save_soon();
    }
    return FALSE;
}

void MainWindowMemory::save_soon() {
    // Restarting the wait joins a burst: events at 0, 100 and 200 ms give one write at about 600
    // ms.
    if (save_timer_) g_source_remove(save_timer_);
    save_timer_ = g_timeout_add(
        save_delay_ms,
        [](gpointer self) -> gboolean {
            auto* memory = static_cast<MainWindowMemory*>(self);
            // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; otherwise a
            // later `g_source_remove` would be given a dead id.
            memory->save_timer_ = 0;
            memory->save();
            return G_SOURCE_REMOVE;
        },
        this);
}

// Written whole into a new file that then replaces the old, so a crash midway leaves either.
void MainWindowMemory::save() {
    const std::string text = core::window_geometry_json(current_).dump();
    GError* error = nullptr;
    if (!g_file_set_contents(file_.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error)) {
        std::fprintf(stderr, "varnok: the main window's size could not be kept: %s\n", error->message);
        g_error_free(error);
    }
}

}  // namespace varnok::shell::desktop
