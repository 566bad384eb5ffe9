#pragma once
// The windowed half of the application: the web context with the asset
// scheme, the windows and their bridges, and WebDriver automation when asked.

#include "context/app_context.hpp"
#include "core/application.hpp"
#include "desktop/main_window_memory.hpp"
#include "desktop/web_window.hpp"

#include <memory>
#include <optional>

namespace varnok::shell::desktop {

class DesktopShell {
public:
    // Call after gtk_init succeeded. The context must outlive the shell.
    DesktopShell(core::Application& app, const context::AppContext& context, InvokeHandler invoke, bool automation);

    // Creates the windows the built-in configuration lists ("main").
    void open_configured_windows();
    // Opens a window at run time; it joins the event hub under its label.
    std::shared_ptr<WebWindow> open_window(const WindowSpec& spec);
    // Ends a window opened at run time: it leaves the registry and the event
    // hub at once and is destroyed once the current call has returned.
    void close_window(const std::string& label);
    // Unminimises, shows and focuses the "main" window.
    void show_main();
    void hide_main();

private:
    void open_main_window(WindowSpec spec);
    static WebKitWebView* on_automation_web_view(void* session, void* self);
    static void on_automation_started(void* context, void* session, void* self);

    core::Application& app_;
    const context::AppContext& context_;
    InvokeHandler invoke_;
    WebViewSetup setup_;
    std::optional<MainWindowMemory> main_memory_;
};

}  // namespace varnok::shell::desktop
