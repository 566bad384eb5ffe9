/* The platform's floor for the start-up and interaction figures (bench/shell/startup.py, interaction.py): one GtkWindow at
 * the main window's size holding one WebKitWebView with the app's software-drawing settings, and an
 * inline page whose clicks change what is drawn: the "tile" opens a "pane", the "tab" changes the
 * colour of the "board". Ends when terminated.
 * Build: cc bare_window.c $(pkg-config --cflags --libs webkit2gtk-4.1) */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <stdlib.h>

static const char *page =
    "<html><body style='margin:0;background:#0a1929;font:14px sans-serif;color:#e6edf3'>"
    "<div id='tab' style='position:absolute;left:0;top:0;width:160px;height:40px;background:#1e3a5f'"
    " onclick=\"board.style.background = board.style.background === 'rgb(19, 47, 76)' ? '#173a5e' : '#132f4c'\">Tab</div>"
    "<div id='board' style='position:absolute;left:0;top:60px;width:600px;bottom:0;background:#132f4c'>"
    "<div id='tile' style='margin:40px 10px;height:60px;background:#1e3a5f'"
    " onclick=\"pane.style.display = pane.style.display === 'none' ? 'block' : 'none'\">Card</div></div>"
    "<div id='pane' style='display:none;position:absolute;left:700px;top:60px;right:0;bottom:0;background:#1e3a5f'>"
    "Card pane</div></body></html>";

/* As the app chooses: software drawing when the machine has no render node. */
static gboolean has_render_node(void) {
    GDir *devices = g_dir_open("/dev/dri", 0, NULL);
    gboolean found = FALSE;
    const char *name;
    while (devices && (name = g_dir_read_name(devices))) found = found || g_str_has_prefix(name, "renderD");
    if (devices) g_dir_close(devices);
    return found;
}

int main(int argc, char **argv) {
    if (!has_render_node()) {
        setenv("GDK_GL", "disable", 0);
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/none", 0);
    }
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    WebKitSettings *settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget *view = webkit_web_view_new_with_settings(settings);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
