#include "desktop/desktop_shell.hpp"

#include "core/show_main.hpp"
#include "desktop/asset_scheme.hpp"
#include "desktop/gpu.hpp"
#include "desktop/last_picture.hpp"
#include "desktop/window_icon.hpp"
#include "desktop/windows.hpp"
#include "host/env/state_layout.hpp"
#include "host/env/state_root.hpp"
#include "page_access/asset_lookup.hpp"
#include "platform/environment.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>

namespace varnok::shell::desktop {
namespace {

constexpr const char* bridge_asset = "/varnok-bridge.js";

std::string bridge_script(const context::WebAssetTable& assets) {
    auto script = page_access::lookup_asset(assets, bridge_asset);
    // The lookup falls back to the main page when the script is missing.
    if (!script || script->content_type != "text/javascript") {
        std::fprintf(stderr, "varnok: the pages' bridge script is missing from the build\n");
        return {};
    }
    return script->bytes;
}

// The pages' web process measures its own memory on a timer, by reading the whole of its mapping
// table: 1,700 mappings, about 20 ms of its main thread, every 30 s by default. That stall fell
// wherever the person was, in a drag or a project switch, and was a third of the app's CPU at rest.
// Our pages stay far below the limits the measurement guards, so it runs every five minutes.
constexpr double page_memory_check_s = 300;

// Lives as long as the process, as the default context would.
WebKitWebContext* pages_context() {
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(memory, page_memory_check_s);
    auto* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    return context;
}

}  // namespace

DesktopShell::DesktopShell(core::Application& app, const context::AppContext& context, InvokeHandler invoke,
                           bool automation)
    : app_(app), context_(context), invoke_(std::move(invoke)) {
    WebKitWebContext* web_context = pages_context();
    auto root = env::state_home(platform::Environment::process());
    register_asset_scheme(web_context, context_.assets, root ? std::optional<std::string>(*root) : std::nullopt);
    // The pages come from the embedded asset table and are never revisited through history:
    // caching them again would hold memory for nothing.
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (automation) {
        webkit_web_context_set_automation_allowed(web_context, TRUE);
        g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    set_default_window_icon();
    setup_ = WebViewSetup{web_context, bridge_script(context_.assets), automation, has_render_node()};
}

void DesktopShell::open_configured_windows() {
    for (const auto& config : context_.windows) {
        WindowSpec spec{config.label, config.page, config.title, config.width, config.height, config.min_width,
                        config.min_height};
        if (config.label == "main") {
            open_main_window(std::move(spec));
        } else {
            open_window(spec);
        }
    }
}

// Made at the size and place it was left at, when the state root tells.
void DesktopShell::open_main_window(WindowSpec spec) {
    spec.on_close_request = [this] { core::close_main(app_); };
    if (auto root = env::state_home(platform::Environment::process())) {
        main_memory_.emplace(env::window_file(*root));
        main_memory_->restore_into(spec);
        if (GdkPixbuf* picture = shown_last_picture(*root, largest_monitor())) spec.first_picture.reset(picture, g_object_unref);
        spec.on_screen_kept = [root = *root](WebKitWebView* view, std::optional<BlankedBox> blank) {
            keep_picture_of(view, root, blank);
        };
    }
    auto window = open_window(spec);
    if (main_memory_) main_memory_->follow(window->widget());
}

std::shared_ptr<WebWindow> DesktopShell::open_window(const WindowSpec& spec) {
    WebViewSetup setup = setup_;
    if (auto related = Windows::instance().find(spec.shares_process_with)) setup.related_view = related->view();
    auto window = WebWindow::open(spec, setup, app_.loop(), invoke_);
    std::weak_ptr<WebWindow> weak = window;
    app_.events().add_window(
        spec.label,
        [weak](const core::Event& event) {
            if (auto alive = weak.lock()) alive->push_event(event);
        },
        [weak](int64_t callback, const Json& payload) {
            if (auto alive = weak.lock()) alive->push_callback(callback, payload);
        });
    Windows::instance().add(window);
    return window;
}

void DesktopShell::close_window(const std::string& label) {
    auto window = Windows::instance().remove(label);
    if (!window) return;
    app_.events().remove_window(label);
    if (window->widget()) gtk_widget_hide(window->widget());
    // The call may come from this window's own page, inside its view's handler.
    g_idle_add_full(
        G_PRIORITY_DEFAULT, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; },
        new std::shared_ptr<WebWindow>(std::move(window)),
        [](gpointer data) { delete static_cast<std::shared_ptr<WebWindow>*>(data); });
}

void DesktopShell::show_main() {
    if (auto main = Windows::instance().find("main")) main->show_and_focus();
}

void DesktopShell::hide_main() {
    if (auto main = Windows::instance().find("main")) main->hide();
}

// WebDriver drives the main window's view.
WebKitWebView* DesktopShell::on_automation_web_view(void*, void*) {
    auto main = Windows::instance().find("main");
    return main ? main->view() : nullptr;
}

void DesktopShell::on_automation_started(void*, void* session_pointer, void* self) {
    auto* session = WEBKIT_AUTOMATION_SESSION(session_pointer);
    auto* shell = static_cast<DesktopShell*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell->context_.product_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), self);
}

}  // namespace varnok::shell::desktop
