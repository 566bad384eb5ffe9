/*
 * Takes a key combination through a chain of asynchronous D-Bus calls: a version query shows
 * whether the portal offers shortcuts, then comes CreateSession, then BindShortcuts, each started
 * from the callback of the one before. The last two are answered by a Response signal on a request
 * object, which call_with_request turns into one call of a callback. The callbacks and signal
 * subscriptions share the Binding, which also stands in a table by accelerator so that it can be
 * given up midway: release sets a flag that later callbacks check. Nothing here locks, so it all
 * has to run on one thread.
 */
#include "desktop/portal_shortcuts.hpp"

#include "desktop/activation.hpp"
#include "page_access/accelerator.hpp"

#include <gio/gio.h>

#include <map>
#include <memory>

namespace varnok::shell::desktop {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* shortcut_description = "File a task from anywhere";

// One accelerator's portal session.
struct Binding {
    ShortcutTarget target;
    std::string session;  // its object path, once the portal made it
    // Signal subscription ids; zero means not subscribed.
    guint activated = 0;
    guint deactivated = 0;
    bool released = false;  // given up before the portal had answered
};

// By accelerator.
std::map<std::string, std::shared_ptr<Binding>>& bindings() {
    // An entry stands here from before the portal is asked until it is refused or released.
    // Pending callbacks hold references of their own, so erasing an entry does not stop a request
    // under way.
    static std::map<std::string, std::shared_ptr<Binding>> table;
    return table;
}

GDBusConnection* session_bus() {
    // Connects on first use and blocks meanwhile. A failure is kept as well, as null, for the life
    // of the process; portal_take turns back on it before a binding exists, so the other functions
    // take the connection as given.
    static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return bus;
}

// Each request names a handle of its own, from which the portal makes the request's path.
std::string next_handle_token() {
    static unsigned counter = 0;
    return "varnok" + std::to_string(++counter);
}

// The path follows from the caller's unique bus name and the token, so it is known before the call
// is made: sender ":1.42" with token "varnok3" gives
// "/org/freedesktop/portal/desktop/request/1_42/varnok3".
std::string request_path(const std::string& token) {
    std::string sender = g_dbus_connection_get_unique_name(session_bus());
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return std::string(portal_path) + "/request/" + sender + "/" + token;
}

using Answered = std::function<void(Result<GVariant*>)>;  // the results, borrowed for the call

// Two events can end a request, its Response signal or a failed method call. Both callbacks share
// this object, and the first to reach finish decides the outcome.
struct PendingRequest {
    Answered answered;
    guint subscription = 0;
    bool done = false;

    void finish(Result<GVariant*> outcome) {
        if (done) return;
        done = true;
        g_dbus_connection_signal_unsubscribe(session_bus(), subscription);
        answered(std::move(outcome));
    }
};

// The request's response: 1 the person cancelled it, 2 (or anything else) the portal ended it.
const char* portal_refusal(guint32 response) { return response == 1 ? portal_cancelled : portal_refused; }

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 gpointer data) {
    // Copied, so that the request outlives finish, which unsubscribes and with that gives up the
    // subscription's own reference.
    auto pending = *static_cast<std::shared_ptr<PendingRequest>*>(data);
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    if (response == 0) {
        // The callback must copy what it wants to keep: the results are released below as soon as
        // it returns.
        pending->finish(results);
    } else {
        pending->finish(fail(portal_refusal(response)));
    }
    g_variant_unref(results);
}

void on_request_sent(GObject* bus, GAsyncResult* result, gpointer data) {
    // Takes over the reference allocated for this call, so that it is freed on both ways out.
    std::unique_ptr<std::shared_ptr<PendingRequest>> pending(static_cast<std::shared_ptr<PendingRequest>*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply) {
        // The reply only names the request's path, already known from the token. The request stays
        // open until its Response arrives.
        g_variant_unref(reply);
        return;
    }
    (*pending)->finish(fail(std::string("the desktop portal failed: ") + error->message));
    g_error_free(error);
}

// Calls a portal method that answers through a request object; `parameters` (floating) must
// carry `token` as the options' handle_token. The response is listened for before the call.
void call_with_request(const char* method, GVariant* parameters, const std::string& token, Answered answered) {
    auto pending = std::make_shared<PendingRequest>();
    pending->answered = std::move(answered);
    // The subscription and the call each get a heap-allocated reference, since either may be the
    // last to need the request: the first is freed by the destroy function, the second in
    // on_request_sent.
    pending->subscription = g_dbus_connection_signal_subscribe(
        session_bus(), portal_name, "org.freedesktop.portal.Request", "Response", request_path(token).c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, new std::shared_ptr<PendingRequest>(pending),
        [](gpointer data) { delete static_cast<std::shared_ptr<PendingRequest>*>(data); });
    // The default timeout (-1) covers the method's own reply, not the wait for the Response, which
    // may take as long as a person leaves a dialog open.
    g_dbus_connection_call(session_bus(), portal_name, portal_path, shortcuts_interface, method, parameters,
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_request_sent,
                           new std::shared_ptr<PendingRequest>(pending));
}

void close_session(const std::string& session) {
    // Sent without a callback: nothing waits for the close or learns whether it failed.
    g_dbus_connection_call(session_bus(), portal_name, session.c_str(), "org.freedesktop.portal.Session", "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// May run twice on one binding, from portal_release and again from a late answer: ids and session
// are cleared, so the second run only ends what was added since the first.
void end_binding(Binding& binding) {
    if (binding.activated) g_dbus_connection_signal_unsubscribe(session_bus(), binding.activated);
    if (binding.deactivated) g_dbus_connection_signal_unsubscribe(session_bus(), binding.deactivated);
    binding.activated = binding.deactivated = 0;
    if (!binding.session.empty()) close_session(binding.session);
    binding.session.clear();
}

// Activated and Deactivated carry (session, shortcut id, timestamp, options).
void on_shortcut_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer data) {
    const auto& binding = *static_cast<std::shared_ptr<Binding>*>(data);
    const char* session = nullptr;
    const char* id = nullptr;
    guint64 timestamp = 0;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
    // The subscriptions match on the portal's path alone, so signals for other bindings' sessions
    // arrive here too. After end_binding the session is empty and equals no object path, which
    // drops signals still queued.
    if (binding->session == session && binding->target.accelerator == id) {
        const bool pressed = std::string_view(signal) == "Activated";
        const char* token = nullptr;
        // The token is kept before the page hears of the press, so that it is there for whatever
        // the press sets off.
        if (pressed && g_variant_lookup(options, "activation_token", "&s", &token)) keep_activation_token(token);
        binding->target.send(pressed ? "Pressed" : "Released");
    }
    g_variant_unref(options);
}

// The subscription holds the binding until it is gone: a signal already queued may still arrive.
guint follow_signal(const char* signal, const std::shared_ptr<Binding>& binding) {
    return g_dbus_connection_signal_subscribe(
        session_bus(), portal_name, shortcuts_interface, signal, portal_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        on_shortcut_signal, new std::shared_ptr<Binding>(binding),
        [](gpointer data) { delete static_cast<std::shared_ptr<Binding>*>(data); });
}

void bind_shortcut(const std::shared_ptr<Binding>& binding, const std::string& trigger, ShortcutTaken taken) {
    // Followed before the bind call goes out, so that a press right after the binding takes effect
    // is not missed.
    binding->activated = follow_signal("Activated", binding);
    binding->deactivated = follow_signal("Deactivated", binding);
    GVariantBuilder shortcut;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string(shortcut_description));
    g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    // The accelerator doubles as the shortcut's id, which on_shortcut_signal compares with the id
    // in the signal.
    g_variant_builder_add(&shortcuts, "(sa{sv})", binding->target.accelerator.c_str(), &shortcut);
    const std::string token = next_handle_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    GVariant* parameters =
        g_variant_new("(oa(sa{sv})sa{sv})", binding->session.c_str(), &shortcuts, "", &options);
    call_with_request("BindShortcuts", parameters, token, [binding, taken](Result<GVariant*> bound) {
        // A binding released while CreateSession was pending had no session to close at that time;
        // it is closed here, once the bind request has been answered.
        if (!bound || binding->released) end_binding(*binding);
        if (!bound) {
            // After a release the table may hold a newer binding under the same accelerator, which
            // must not be erased in place of this one.
            if (!binding->released) bindings().erase(binding->target.accelerator);
            return taken(bound.failure());
        }
        taken({});
    });
}

void create_session(const std::shared_ptr<Binding>& binding, const std::string& trigger, ShortcutTaken taken) {
    const std::string token = next_handle_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // The session gets a token apart from the request's: for a first combination taken alone,
    // "varnok1" names the request, "varnok2" the session and "varnok3" the later bind request.
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(next_handle_token().c_str()));
    call_with_request("CreateSession", g_variant_new("(a{sv})", &options), token,
                      [binding, trigger, taken](Result<GVariant*> created) {
                          const char* session = nullptr;
                          // The handle is accepted as a string or as an object path. Lacking both,
                          // the answer is made a failure, so that the branch below handles it like
                          // a refusal.
                          if (created && !g_variant_lookup(*created, "session_handle", "&s", &session) &&
                              !g_variant_lookup(*created, "session_handle", "&o", &session)) {
                              created = fail("the desktop portal made no session");
                          }
                          if (!created) {
                              if (!binding->released) bindings().erase(binding->target.accelerator);
                              return taken(created.failure());
                          }
                          // Copies the handle out of the results, which are gone once this
                          // callback returns.
                          binding->session = session;
                          bind_shortcut(binding, trigger, taken);
                      });
}

// The portal answers its version only where it offers the interface.
void when_offered(std::function<void(bool)> answer) {
    g_dbus_connection_call(
        session_bus(), portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", shortcuts_interface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            // The C callback carries a single pointer, so the function travels on the heap and is
            // freed here after it has answered.
            std::unique_ptr<std::function<void(bool)>> answer(static_cast<std::function<void(bool)>*>(data));
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
            if (reply) g_variant_unref(reply);
            (*answer)(reply != nullptr);
        },
        new std::function<void(bool)>(std::move(answer)));
}

}  // namespace

void portal_take(ShortcutTarget target, ShortcutTaken taken) {
    // The two refusals below call `taken` before portal_take returns. They also come ahead of the
    // release, so a binding already held for this accelerator survives them.
    auto trigger = page_access::portal_trigger(target.accelerator);
    if (!trigger) return taken(trigger.failure());
    if (!session_bus()) return taken(fail(no_global_shortcuts));
    // Taking an accelerator again replaces its binding, so the table never has to hold two for one
    // key.
    portal_release(target.accelerator);
    auto binding = std::make_shared<Binding>();
    binding->target = std::move(target);
    // Entered before the portal answers, so that portal_release can find a binding still in the
    // making.
    bindings()[binding->target.accelerator] = binding;
    when_offered([binding, trigger = *trigger, taken](bool offered) {
        if (!offered) {
            if (!binding->released) bindings().erase(binding->target.accelerator);
            return taken(fail(no_global_shortcuts));
        }
        create_session(binding, trigger, taken);
    });
}

void portal_release(const std::string& accelerator) {
    auto found = bindings().find(accelerator);
    if (found == bindings().end()) return;
    // Set for the callbacks still pending, which hold the binding beyond its removal from the
    // table. An accelerator that is not in the table is ignored.
    found->second->released = true;
    end_binding(*found->second);
    bindings().erase(found);
}

}  // namespace varnok::shell::desktop
