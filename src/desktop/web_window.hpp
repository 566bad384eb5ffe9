#pragma once
// One window of the application: a GTK window holding one web view, the page
// side's bridge (calls in, replies, events and callbacks out) and the rules
// for where the page may navigate.

#include "base/json.hpp"
#include "core/dispatcher.hpp"
#include "core/events.hpp"
#include "core/main_loop.hpp"
#include "desktop/last_picture.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkDragContext GdkDragContext;
typedef struct _GtkSelectionData GtkSelectionData;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _GdkPixbuf GdkPixbuf;

namespace varnok::shell::desktop {

struct WindowSpec {
    std::string label;
    std::string page;  // below the application's origin: "index.html"
    std::string title;
    int width;
    int height;
    int min_width;
    int min_height;
    bool decorated = true;
    bool keep_above = false;
    bool skip_taskbar = false;
    bool hide_on_close = true;  // else closing destroys it
    bool resizable = true;
    bool on_every_desktop = false;
    std::optional<std::pair<int, int>> position = std::nullopt;  // else the window system places it
    bool shown = true;  // else made hidden, its page loading, to be shown later
    // Called instead of hiding or destroying when the window system asks to close it.
    std::function<void()> on_close_request = nullptr;
    // A window whose page this one's shares a web process with, when it is open: a second
    // process would cost about as much memory again as the page itself.
    std::string shares_process_with = "";
    // Shown over the page from the window's first frame until the page has drawn its content.
    std::shared_ptr<GdkPixbuf> first_picture = nullptr;
    // Called when the page has kept a copy of its screen, with the box it asks to be left out of a picture of it.
    std::function<void(WebKitWebView*, std::optional<BlankedBox>)> on_screen_kept = nullptr;
};

struct WebViewSetup {
    WebKitWebContext* context;
    std::string bridge_script;  // the page side, injected before the page's scripts
    bool automation;            // the view may be driven by WebDriver
    bool accelerated;           // a GPU can composite the page
    WebKitWebView* related_view = nullptr;  // its web process is shared, when given
};

using InvokeHandler = std::function<void(core::Invocation)>;

class HeldPageWorld;

class WebWindow : public std::enable_shared_from_this<WebWindow> {
public:
    // Creates the window (hidden when its WindowSpec::shown is false) and starts loading its page. Loop thread.
    static std::shared_ptr<WebWindow> open(const WindowSpec& spec, const WebViewSetup& setup, core::MainLoop& loop,
                                           InvokeHandler invoke);
    ~WebWindow();

    // From any thread: held until the page has signalled ready, then delivered
    // in order. An event's JSON text goes into the page's script as it was written.
    // One script of events is in the page at a time: what arrives while the page
    // runs it goes out together in the next, so a busy page is sent fewer, larger
    // scripts instead of a queue that grows in its process.
    void push_event(const core::Event& event);
    void push_callback(int64_t callback, const Json& payload);

    // Loop thread only.
    const std::string& label() const { return label_; }
    GtkWidget* widget() const { return window_; }
    WebKitWebView* view() const { return view_; }
    void show_and_focus();
    void hide();
    void focus();
    void destroy();
    // The local files and folders of the last drop from another program onto the page.
    const std::vector<std::string>& dropped_paths() const { return dropped_paths_; }

private:
    struct Pending {
        bool is_callback;
        std::string name;
        int64_t callback;
        std::shared_ptr<const std::string> json;  // the payload as JSON text
    };

    WebWindow(std::string label, core::MainLoop& loop, InvokeHandler invoke);
    void build(const WindowSpec& spec, const WebViewSetup& setup);
    void on_message(const std::string& text);
    void on_page_started();
    void set_ready();
    void push(Pending pending);
    void schedule_flush();
    void flush();
    void reply(int64_t id, Result<Json> answer);
    void run_script(const std::string& script);
    void on_events_run();
    static void on_script_done(void* view, void* result, void* weak_window);

    static void on_script_message(void* manager, void* result, void* self);
    static int on_delete(GtkWidget* widget, void* event, void* self);
    static int on_decide_policy(WebKitWebView* view, void* decision, int type, void* self);
    static void on_load_changed(WebKitWebView* view, int event, void* self);
    void uncover();
    static void on_drag_data_received(GtkWidget* view, GdkDragContext* context, int x, int y,
                                      GtkSelectionData* data, unsigned info, unsigned time, void* self);

    std::string label_;
    core::MainLoop& loop_;
    InvokeHandler invoke_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    bool hide_on_close_ = true;
    bool drawn_logged_ = false;
    std::unique_ptr<HeldPageWorld> held_world_;
    GtkWidget* cover_ = nullptr;  // the overlay holding the view under its first picture, while it does
    std::function<void()> on_close_request_;
    std::function<void(WebKitWebView*, std::optional<BlankedBox>)> on_screen_kept_;
    std::vector<std::string> dropped_paths_;

    std::mutex lock_;  // guards the members below
    bool ready_ = false;
    bool flush_scheduled_ = false;
    bool events_in_page_ = false;  // a script of events was sent and has not finished yet
    std::vector<Pending> pending_;
    size_t dropped_ = 0;
};

}  // namespace varnok::shell::desktop
