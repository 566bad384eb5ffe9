#include "desktop/web_window.hpp"

#include "desktop/activation.hpp"
#include "desktop/asset_scheme.hpp"
#include "desktop/held_page_world.hpp"
#include "desktop/opener.hpp"
#include "desktop/picture_cover.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace varnok::shell::desktop {
namespace {

// The world the bridge's own listener lives in: page scripts cannot reach the
// message handler, and only the top frame gets the listener.
constexpr const char* bridge_world = "varnok-bridge";
constexpr const char* message_handler = "varnok";
constexpr const char* forward_script = R"JS((() => {
  if (location.origin !== "varnok://localhost") return;
  window.webkit.messageHandlers.hold.postMessage(null);
  document.addEventListener("varnok:post", (event) => {
    if (typeof event.detail === "string") window.webkit.messageHandlers.varnok.postMessage(event.detail);
  });
})();)JS";

// Events held for a page that has not signalled ready yet, or is still
// running the last script of events, at most.
constexpr size_t max_pending = 4096;

constexpr unsigned longest_cover_after_load_s = 5;

std::string js_value(const Json& value) { return core::json_text(value); }

// Into the page's own world when `world` is null.
void add_user_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

bool is_page_of_our_own(const std::string& uri) {
    return is_own_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

}  // namespace

std::shared_ptr<WebWindow> WebWindow::open(const WindowSpec& spec, const WebViewSetup& setup, core::MainLoop& loop,
                                           InvokeHandler invoke) {
    std::shared_ptr<WebWindow> window(new WebWindow(spec.label, loop, std::move(invoke)));
    window->build(spec, setup);
    return window;
}

WebWindow::WebWindow(std::string label, core::MainLoop& loop, InvokeHandler invoke)
    : label_(std::move(label)), loop_(loop), invoke_(std::move(invoke)) {}

WebWindow::~WebWindow() { destroy(); }

void WebWindow::build(const WindowSpec& spec, const WebViewSetup& setup) {
    hide_on_close_ = spec.hide_on_close;
    on_close_request_ = spec.on_close_request;
    on_screen_kept_ = spec.on_screen_kept;
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    add_user_script(manager, setup.bridge_script, nullptr);
    add_user_script(manager, forward_script, bridge_world);
    g_signal_connect(manager, (std::string("script-message-received::") + message_handler).c_str(),
                     G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, message_handler, bridge_world);
    held_world_ = std::make_unique<HeldPageWorld>(manager, bridge_world);

    // The view is made with its settings: a page made in a shared web process with the default
    // (accelerated) policy and switched afterwards crashes that process when shown before it loads.
    WebKitSettings* settings = webkit_settings_new();
    if (!setup.accelerated) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // A related view brings its web context and its automation with it; neither may be given again.
    view_ = WEBKIT_WEB_VIEW(
        setup.related_view
            ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", setup.related_view, "settings", settings,
                           "user-content-manager", manager, nullptr)
            : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "settings", settings,
                           "user-content-manager", manager, "is-controlled-by-automation", setup.automation, nullptr));
    g_object_unref(settings);
    g_object_unref(manager);
    // Held by this window as well as by its GTK window, which may be destroyed first (a close
    // that is not turned into a hide): disconnecting from a finalized view is undefined.
    g_object_ref_sink(view_);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), spec.width, spec.height);
    gtk_widget_set_size_request(GTK_WIDGET(view_), spec.min_width, spec.min_height);
    gtk_window_set_decorated(GTK_WINDOW(window_), spec.decorated);
    gtk_window_set_keep_above(GTK_WINDOW(window_), spec.keep_above);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), spec.skip_taskbar);
    gtk_window_set_resizable(GTK_WINDOW(window_), spec.resizable);
    if (spec.on_every_desktop) gtk_window_stick(GTK_WINDOW(window_));
    if (spec.position) gtk_window_move(GTK_WINDOW(window_), spec.position->first, spec.position->second);
    if (spec.first_picture) cover_ = covered_view(GTK_WIDGET(view_), spec.first_picture.get(), label_);
    gtk_container_add(GTK_CONTAINER(window_), cover_ ? cover_ : GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    // A page that cannot draw must not stay hidden under its picture.
    g_signal_connect_swapped(view_, "web-process-terminated", G_CALLBACK(+[](WebWindow* self) { self->uncover(); }),
                             this);
    g_signal_connect_swapped(view_, "load-failed",
                             G_CALLBACK(+[](WebWindow* self) -> gboolean {
                                 self->uncover();
                                 return FALSE;
                             }),
                             this);

    webkit_web_view_load_uri(view_, (std::string(own_origin) + "/" + spec.page).c_str());
    if (!spec.shown) return;
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
}

void WebWindow::destroy() {
    if (!window_) return;
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    g_signal_handlers_disconnect_by_data(window_, this);
    held_world_.reset();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    g_object_unref(view_);
    window_ = nullptr;
    view_ = nullptr;
    cover_ = nullptr;
}

void WebWindow::show_and_focus() {
    if (!window_) return;
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_widget_show(window_);
    present_window(GTK_WINDOW(window_));
}

void WebWindow::hide() {
    if (window_) gtk_widget_hide(window_);
}

void WebWindow::focus() {
    if (window_) present_window(GTK_WINDOW(window_));
}

// Runs before the view hands the drop to its page, which is shown no file paths: the page asks
// for them once its drop event arrives. A drag of the page's own items carries none.
void WebWindow::on_drag_data_received(GtkWidget*, GdkDragContext*, int, int, GtkSelectionData* data, unsigned,
                                      unsigned, void* self) {
    auto* window = static_cast<WebWindow*>(self);
    window->dropped_paths_.clear();
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
        if (path) window->dropped_paths_.emplace_back(path);
        g_free(path);
    }
    g_strfreev(uris);
}

void WebWindow::push_event(const core::Event& event) { push({false, event.name, 0, event.json}); }

void WebWindow::push_callback(int64_t callback, const Json& payload) {
    push({true, {}, callback, std::make_shared<const std::string>(js_value(payload))});
}

void WebWindow::push(Pending pending) {
    {
        std::lock_guard guard(lock_);
        if (pending_.size() >= max_pending) {
            // A page that never signals ready must not grow the queue without end.
            pending_.erase(pending_.begin());
            if (dropped_++ == 0) {
                std::fprintf(stderr, "varnok: window %s is not taking events; dropping its oldest\n", label_.c_str());
            }
        }
        pending_.push_back(std::move(pending));
        if (!ready_ || flush_scheduled_) return;
        flush_scheduled_ = true;
    }
    schedule_flush();
}

// Posted outside the lock: on the loop's own thread the post runs at once.
void WebWindow::schedule_flush() {
    loop_.post([weak = weak_from_this()] {
        if (auto window = weak.lock()) window->flush();
    });
}

// Everything that arrived since the last flush goes to the page in one script,
// once the page has finished running the one before.
void WebWindow::flush() {
    std::vector<Pending> batch;
    {
        std::lock_guard guard(lock_);
        flush_scheduled_ = false;
        if (!ready_ || events_in_page_ || !view_) return;
        batch.swap(pending_);
        events_in_page_ = !batch.empty();
    }
    if (batch.empty()) return;
    std::string script = "{const b=window.__VARNOK_BRIDGE__;";
    for (size_t i = 0; i < batch.size();) {
        if (batch[i].is_callback) {
            script += "b._callback(" + std::to_string(batch[i].callback) + "," + *batch[i].json + ");";
            ++i;
            continue;
        }
        script += "b._events([";
        for (size_t first = i; i < batch.size() && !batch[i].is_callback; ++i) {
            if (i > first) script += ',';
            script += "[" + js_value(batch[i].name) + "," + *batch[i].json + "]";
        }
        script += "]);";
    }
    script += "}";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, reinterpret_cast<GAsyncReadyCallback>(on_script_done),
                                        new std::weak_ptr<WebWindow>(weak_from_this()));
}

// Called once for every script of events, also when the page went away meanwhile.
void WebWindow::on_script_done(void* view, void* result, void* weak_window) {
    std::unique_ptr<std::weak_ptr<WebWindow>> weak(static_cast<std::weak_ptr<WebWindow>*>(weak_window));
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view),
                                                                     static_cast<GAsyncResult*>(result), &error)) {
        g_object_unref(value);
    }
    g_clear_error(&error);
    if (auto window = weak->lock()) window->on_events_run();
}

void WebWindow::on_events_run() {
    {
        std::lock_guard guard(lock_);
        events_in_page_ = false;
    }
    flush();
}

void WebWindow::set_ready() {
    {
        std::lock_guard guard(lock_);
        ready_ = true;
        if (flush_scheduled_) return;
        flush_scheduled_ = true;
    }
    schedule_flush();
}

void WebWindow::on_page_started() {
    std::lock_guard guard(lock_);
    ready_ = false;
    events_in_page_ = false;  // the new page runs no script of the old one
}

void WebWindow::on_message(const std::string& text) {
    auto message = Json::parse(text, nullptr, false);
    if (!message.is_object() || !message["kind"].is_string()) return;
    const std::string kind = message["kind"].get<std::string>();
    if (kind == "ready") {
        set_ready();
        return;
    }
    if (kind == "drawn") {
        // The start-up figures read this line: the page's first content is on the screen.
        if (!drawn_logged_) std::fprintf(stderr, "varnok: window %s: first content drawn\n", label_.c_str());
        drawn_logged_ = true;
        uncover();
        return;
    }
    if (kind == "kept") {
        if (on_screen_kept_ && view_) on_screen_kept_(view_, blanked_box(message["blank"]));
        return;
    }
    if (kind != "invoke" || !message["id"].is_number_integer() || !message["cmd"].is_string()) return;
    const int64_t id = message["id"].get<int64_t>();
    Json args = message["args"].is_object() ? message["args"] : Json::object();
    invoke_(core::Invocation{message["cmd"].get<std::string>(), std::move(args), label_,
                             core::ReplyChannel([weak = weak_from_this(), this_loop = &loop_, id](Result<Json> answer) {
                                 // Async commands answer from a worker: WebKit is touched on the loop only.
                                 this_loop->post([weak, id, answer = std::move(answer)]() mutable {
                                     if (auto window = weak.lock()) window->reply(id, std::move(answer));
                                 });
                             })});
}

void WebWindow::reply(int64_t id, Result<Json> answer) {
    const bool ok = answer.ok();
    const Json value = ok ? std::move(*answer) : Json(answer.error());
    run_script("window.__VARNOK_BRIDGE__._reply(" + std::to_string(id) + "," + (ok ? "true" : "false") + "," +
               js_value(value) + ");");
}

void WebWindow::run_script(const std::string& script) {
    if (!view_) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void WebWindow::on_script_message(void*, void* result, void* self) {
    auto* window = static_cast<WebWindow*>(self);
    // Only a page of our own origin may call; navigation elsewhere is blocked, this is the second lock.
    const char* uri = webkit_web_view_get_uri(window->view_);
    if (!uri || !is_own_origin(uri)) return;
    JSCValue* value = webkit_javascript_result_get_js_value(static_cast<WebKitJavascriptResult*>(result));
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    window->on_message(text);
    g_free(text);
}

int WebWindow::on_delete(GtkWidget* widget, void*, void* self) {
    auto* window = static_cast<WebWindow*>(self);
    if (window->on_close_request_) {
        window->on_close_request_();
        return TRUE;
    }
    if (!window->hide_on_close_) return FALSE;
    gtk_widget_hide(widget);
    return TRUE;
}

// The page may load only pages of our own origin; web, mail and telephone
// links the person follows go to the system's handlers instead.
int WebWindow::on_decide_policy(WebKitWebView*, void* decision_pointer, int type, void*) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* decision = WEBKIT_POLICY_DECISION(decision_pointer);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_of_our_own(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (is_external_address(uri) && webkit_navigation_action_is_user_gesture(action)) {
        open_with_default_application(uri);
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, int event, void* self) {
    auto* window = static_cast<WebWindow*>(self);
    if (event == WEBKIT_LOAD_COMMITTED) window->on_page_started();
    // A loaded page that has not said its content is drawn in this long has failed to draw it.
    if (event == WEBKIT_LOAD_FINISHED && window->cover_) {
        g_timeout_add_seconds_full(
            G_PRIORITY_DEFAULT, longest_cover_after_load_s,
            [](gpointer weak) -> gboolean {
                if (auto alive = static_cast<std::weak_ptr<WebWindow>*>(weak)->lock()) alive->uncover();
                return G_SOURCE_REMOVE;
            },
            new std::weak_ptr<WebWindow>(window->weak_from_this()),
            [](gpointer weak) { delete static_cast<std::weak_ptr<WebWindow>*>(weak); });
    }
}

void WebWindow::uncover() {
    if (!cover_) return;
    uncover_view(cover_);
    cover_ = nullptr;
}

}  // namespace varnok::shell::desktop
