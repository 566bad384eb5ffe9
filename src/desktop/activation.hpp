#pragma once
// Bringing a window forward where the focus is not ours to take: a compositor on Wayland gives
// it only with an activation token, which another program (our second start, its launcher) was
// handed for us. The token is kept until a window comes forward, and serves that one window.

#include <gtk/gtk.h>

#include <string>

namespace varnok::shell::desktop {

void keep_activation_token(std::string token);

// Presents the window, with the kept token when there is one. On X11 a launcher's token carries
// the time of the person's action; without one `x11_time` stamps the request.
void present_window(GtkWindow* window, guint32 x11_time = GDK_CURRENT_TIME);

}  // namespace varnok::shell::desktop
