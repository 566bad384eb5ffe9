#pragma once
// Whether anything on the desktop shows tray icons: a StatusNotifier host (the watcher on the
// session bus says one is registered) or an XEmbed system tray (something owns the screen's
// "_NET_SYSTEM_TRAY_S<n>" selection). Many desktops have neither; there the tray icon is
// nowhere to be seen. Both are followed as hosts come and go.

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;
typedef struct _GtkClipboard GtkClipboard;

namespace varnok::shell::desktop {

class TrayHostWatch {
public:
    // Loop thread, with a display.
    TrayHostWatch();
    ~TrayHostWatch();
    TrayHostWatch(const TrayHostWatch&) = delete;
    TrayHostWatch& operator=(const TrayHostWatch&) = delete;

    bool present() const { return notifier_host_ || xembed_tray_; }

private:
    static void on_watcher_appeared(GDBusConnection* bus, const char* name, const char* owner, void* self);
    static void on_watcher_vanished(GDBusConnection* bus, const char* name, void* self);
    static void on_hosts_changed(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                                 const char* signal, void* parameters, void* self);
    static void on_host_answer(void* bus, void* result, void* self);
    static void on_tray_owner_changed(GtkClipboard* selection, void* event, void* self);
    void ask_watcher();
    void forget_watcher();
    void read_xembed_owner();

    unsigned name_watch_ = 0;
    GDBusConnection* watcher_bus_ = nullptr;
    unsigned host_signals_ = 0;
    GCancellable* asking_ = nullptr;  // the watcher's answer about its hosts, while awaited
    bool notifier_host_ = false;

    GtkClipboard* tray_selection_ = nullptr;
    bool xembed_tray_ = false;
};

}  // namespace varnok::shell::desktop
