#pragma once
// The tray icon as a StatusNotifierItem of our own on the session bus: its picture, tooltip and
// menu's path as properties, a primary or middle click (Activate, SecondaryActivate) as a call.
// A host hands over an activation token (ProvideXdgActivationToken) before such a call or
// before an event of the item's menu, for the window that comes forward.
// It registers with the StatusNotifierWatcher whenever one appears, also one that was there
// before the bus connection, and says whether a watcher holds it.

#include <functional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;
typedef struct _GVariant GVariant;
typedef struct _GError GError;
typedef struct _GCancellable GCancellable;

namespace varnok::shell::desktop {

class StatusNotifierItem {
public:
    struct Handlers {
        std::function<void()> activated;                 // a primary or middle click on the icon
        std::function<void(std::string)> token_provided;  // before an activation or a menu event
        // A watcher now holds the item, or none does (said at the start too when there is none).
        std::function<void(bool)> registration_changed;
    };

    // Loop thread. `menu_path` is where the item's menu is exported on the same bus.
    StatusNotifierItem(std::string id, std::string title, std::string menu_path, Handlers handlers);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void set_title(const std::string& title);
    bool registered() const { return registered_; }

private:
    static void on_method_call(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                               const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                               void* self);
    static GVariant* on_get_property(GDBusConnection* bus, const char* sender, const char* path,
                                     const char* interface, const char* property, GError** error, void* self);
    static void on_watcher_appeared(GDBusConnection* bus, const char* name, const char* owner, void* self);
    static void on_watcher_vanished(GDBusConnection* bus, const char* name, void* self);
    static void on_registered(void* bus, void* result, void* self);
    void cancel_registration();
    void set_registered(bool registered);
    void emit(const char* signal);

    std::string id_;
    std::string title_;
    std::string menu_path_;
    Handlers handlers_;
    GDBusConnection* bus_ = nullptr;
    unsigned object_ = 0;
    unsigned watch_ = 0;
    GCancellable* registering_ = nullptr;  // the watcher's answer to our registration, while awaited
    bool registered_ = false;
};

}  // namespace varnok::shell::desktop
