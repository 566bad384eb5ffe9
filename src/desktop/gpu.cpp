#include "desktop/gpu.hpp"

#include "desktop/toolkit_settings.hpp"

#include <glib.h>

namespace varnok::shell::desktop {

namespace {

// Names no device: WebKit passes it to its web process, which then draws without a GPU, as it
// does when the render node it would ask for is missing.
constexpr const char* no_render_node = "/dev/dri/none";

bool find_render_node() {
    GDir* devices = g_dir_open("/dev/dri", 0, nullptr);
    if (!devices) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(devices)) found = found || g_str_has_prefix(name, "renderD");
    g_dir_close(devices);
    return found;
}

// GTK draws on Wayland unless told otherwise, wherever a Wayland display is named.
bool toolkit_on_wayland() {
    const char* backend = g_getenv("GDK_BACKEND");
    if (backend && *backend && !g_str_has_prefix(backend, "wayland") && !g_str_has_prefix(backend, "*")) return false;
    const char* display = g_getenv("WAYLAND_DISPLAY");
    return display && *display;
}

}  // namespace

bool has_render_node() {
    // Asked before the toolkit starts and again by the shell: the devices do not change meanwhile.
    static const bool found = find_render_node();
    return found;
}

void draw_without_gl_unless_a_gpu() {
    if (has_render_node()) return;
    set_for_own_toolkits("GDK_GL", "disable");
    set_for_own_toolkits("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    // Unless told which render node its web process should use, WebKit asks an EGL display of
    // its own, which loads the software GL driver into this process too (about 20 MB). On
    // Wayland, told of none, every view after the first lays its page out at a size of its
    // own (1965 x 941 in a 520 x 249 window) and draws nothing of it where it shows.
    if (!toolkit_on_wayland()) set_for_own_toolkits("WEBKIT_WEB_RENDER_DEVICE_FILE", no_render_node);
}

}  // namespace varnok::shell::desktop
