/*
 * Shows a fatal start error in a modal GTK dialog and blocks until it is closed.
 */
#include "desktop/start_failure.hpp"

#include <gtk/gtk.h>

namespace varnok::shell::desktop {

void show_start_failure(const std::string& why, const std::string& details) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                               "Varnok could not start");
    gtk_window_set_title(GTK_WINDOW(dialog), "Varnok could not start");
    // The texts go in as arguments, so a percent sign in them is not read as a format.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s\n\n%s", why.c_str(), details.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(dialog));
    // The pending events are worked off afterwards so that the window leaves the screen even if no
    // main loop runs again.
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace varnok::shell::desktop
