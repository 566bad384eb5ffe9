#include "desktop/notifier.hpp"

#include "base/json.hpp"
#include "context/built_in.hpp"
#include "desktop/activation.hpp"

#include <libnotify/notify.h>

namespace varnok::shell::desktop {
namespace {

struct ClickTarget {
    core::Application* app;
    std::string project;
    std::string card;
};

// The server may hand over a token for the window the click brings forward; the page shows the
// window when it hears the event.
void on_clicked(NotifyNotification* clicked, char*, gpointer data) {
    auto* target = static_cast<ClickTarget*>(data);
    if (const char* token = notify_notification_get_activation_token(clicked); token && *token) {
        keep_activation_token(token);
    }
    target->app->events().emit("varnok://notification-clicked",
                               Json{{"project", target->project}, {"card", target->card}});
}

// A server that reads markup in the body would follow a card's "<a>" or
// "<img>"; there the text is escaped so it shows as written.
std::string body_text(const std::string& body) {
    GList* capabilities = notify_get_server_caps();
    const bool reads_markup = g_list_find_custom(capabilities, "body-markup", (GCompareFunc)g_strcmp0) != nullptr;
    g_list_free_full(capabilities, g_free);
    if (!reads_markup) return body;
    gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    std::string text = escaped;
    g_free(escaped);
    return text;
}

bool initialised() {
    static const bool done = notify_init(std::string(context::product_name).c_str());
    return done;
}

}  // namespace

Result<void> Notifier::show(const core::Notification& notification) {
    if (!initialised()) return fail("the notification library could not start");
    // The launcher entry and its icon share the app's id: the server names the app by the entry,
    // offers its notification settings, and shows its icon.
    const std::string app_id(context::identifier);
    NotifyNotification* shown = notify_notification_new(notification.title.c_str(),
                                                         body_text(notification.body).c_str(), app_id.c_str());
    notify_notification_set_hint_string(shown, "desktop-entry", app_id.c_str());
    notify_notification_add_action(shown, "default", "Open", on_clicked,
                                   new ClickTarget{&app_, notification.project, notification.card},
                                   [](gpointer data) { delete static_cast<ClickTarget*>(data); });
    GError* error = nullptr;
    if (!notify_notification_show(shown, &error)) {
        std::string text = error ? error->message : "the notification could not be shown";
        if (error) g_error_free(error);
        g_object_unref(shown);
        return fail(text);
    }
    // The notification lives on until the service closes it; its click target with it.
    g_signal_connect(shown, "closed", G_CALLBACK(+[](NotifyNotification* closed, gpointer) { g_object_unref(closed); }),
                     nullptr);
    return {};
}

}  // namespace varnok::shell::desktop
