#include "assembly/run_app.hpp"

#include "assembly/command_registry.hpp"
#include "assembly/single_instance.hpp"
#include "assembly/test_bridge.hpp"
#include "context/app_context.hpp"
#include "context/built_in.hpp"
#include "core/application.hpp"
#include "core/checked_dispatch.hpp"
#include "core/dispatcher.hpp"
#include "core/running_markers.hpp"
#include "core/second_start.hpp"
#include "desktop/desktop_services.hpp"
#include "desktop/desktop_shell.hpp"
#include "desktop/glib_main_loop.hpp"
#include "desktop/gpu.hpp"
#include "desktop/script_engine.hpp"
#include "desktop/start_failure.hpp"
#include "host/env/adopt.hpp"
#include "host/env/state_root.hpp"
#include "host/processes/login_path.hpp"
#include "platform/environment.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <optional>

namespace varnok::app {
namespace {

constexpr size_t context_stack_size = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "varnok: %s\n", message.c_str());
    std::fflush(nullptr);
    _exit(1);
}

// The running marker is the first thing written to the state root: when it
// cannot be, the person is told why in a window before the app ends.
void mark_running_or_end(bool has_display) {
    auto marked = core::mark_running();
    if (marked) return;
    std::fprintf(stderr, "varnok: %s\n", marked.error().c_str());
    std::fflush(nullptr);
    if (has_display) {
        auto root = env::state_home(platform::Environment::process());
        const std::string folder = root ? "in " + *root : "in its state folder";
        shell::desktop::show_start_failure(
            "Varnok keeps its boards, projects and settings " + folder + ", and it cannot write there.",
            marked.error());
    }
    _exit(1);
}

// The built-in context is made on a thread with a large stack of its own.
context::AppContext create_context_on_large_stack(context::WebAssetTable assets) {
    struct Job {
        context::WebAssetTable assets;
        std::optional<context::AppContext> context;
    } job{std::move(assets), std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto* job = static_cast<Job*>(data);
            try {
                job->context = context::app_context(std::move(job->assets));
            } catch (const std::exception& error) {
                std::fprintf(stderr, "varnok: the built-in context failed during creation: %s\n", error.what());
                std::fflush(nullptr);
                _exit(101);
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) fatal("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

std::optional<shell::desktop::DesktopShell>& desktop_shell() {
    static std::optional<shell::desktop::DesktopShell> shell;
    return shell;
}

std::optional<shell::desktop::DesktopServices>& desktop_services() {
    static std::optional<shell::desktop::DesktopServices> services;
    return services;
}

// The token this start was given to bring a window forward, handed to the running copy.
std::string activation_token(const platform::Environment& environment) {
    if (auto wayland = environment.non_empty_text("XDG_ACTIVATION_TOKEN")) return *wayland;
    return environment.non_empty_text("DESKTOP_STARTUP_ID").value_or("");
}

// Once the loop runs and the configured windows exist: the foreground-window
// memory, then the tray (with a display).
void setup_app(core::Application& app, bool has_display) {
    app.state().frontmost.emplace();
    if (!has_display) return;
    if (auto tray = desktop_services()->create_tray(); !tray) fatal(tray.error());
}

bool has_argument(int argc, char** argv, const char* wanted) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0) return true;
    }
    return false;
}

gboolean on_exit_signal(gpointer data) {
    auto* app = static_cast<core::Application*>(data);
    app->request_exit(0);
    return G_SOURCE_CONTINUE;
}

void start_test_bridge(core::Application& app, const shell::desktop::InvokeHandler& invoke, const std::string& path,
                       std::unique_ptr<TestBridge>& bridge) {
    auto listening = TestBridge::listen(path, [&app, &invoke](std::string window, std::string command, Json args,
                                                              TestBridge::Reply reply) {
        app.loop().post([&invoke, window = std::move(window), command = std::move(command), args = std::move(args),
                         reply = std::move(reply)] {
            invoke(core::Invocation{command, args, window, core::ReplyChannel(reply)});
        });
    });
    if (!listening) fatal("no test bridge at " + path + ": " + listening.error());
    bridge = std::move(*listening);
    app.events().add_sink([raw = bridge.get()](const core::Event& event) { raw->send_event(event); });
}

// The login shell may take seconds to read its rc files, so it is asked off the loop and the
// first paint does not wait; the prerequisite check waits for its answer instead.
void adopt_login_path_in_background(core::Application& app) {
    auto answered = std::make_shared<std::promise<void>>();
    auto& state = app.state().adopted;
    state.start_up = answered->get_future().share();
    app.pool().submit([&state, answered] {
        {
            std::lock_guard guard(state.lock);
            state.adopted = host::adopt_with_login_path(platform::Environment::process());
        }
        answered->set_value();
    });
}

}  // namespace

int run_app(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    auto& environment = platform::Environment::process();
    // Without a display the backend still serves its commands (the black-box
    // tests run it so), only without windows.
    // The identifier is the Wayland app id (GTK takes it from the program's name) and the X11
    // class, and names the launcher's entry, so the desktop groups the windows under that entry.
    g_set_prgname(std::string(context::identifier).c_str());
    shell::desktop::draw_without_gl_unless_a_gpu();
    shell::desktop::collect_page_garbage_on_two_threads();
    const bool has_display = gtk_init_check(&argc, &argv);
    if (!has_display) std::fprintf(stderr, "varnok: no display; running without windows\n");
    gdk_set_program_class(std::string(context::identifier).c_str());

    env::Adopted adopted = env::adopt(environment);

    GlibMainLoop loop;
    std::optional<core::Application> app;
    GuardOutcome guard;
    if (!environment.non_empty_text("VARNOK_HOME")) {
        guard = install_single_instance_guard(
            instance_address(std::string(context::identifier)),
            {std::vector<std::string>(argv, argv + argc), "", activation_token(environment)},
            [&loop, &app](HandedOver start) {
                loop.post([&app, start = std::move(start)]() mutable {
                    if (app) core::answer_second_start(*app, start.args, std::move(start.activation_token));
                });
            });
        if (guard.handed_over) return 0;
    }

    app.emplace(loop, environment.non_empty_text("HOME").value_or(""));
    app->state().adopted.adopted = std::move(adopted);
    app->state().capture_asked = core::asks_for_capture(std::vector<std::string>(argv, argv + argc));
    adopt_login_path_in_background(*app);

    core::Dispatcher dispatcher(*app, build_command_table(), build_facility_table(has_display));

    const context::AppContext context = create_context_on_large_stack(context::embedded_web_assets());
    const page_access::Permissions permissions(context.permissions);
    const shell::desktop::InvokeHandler invoke = [&permissions, &dispatcher](core::Invocation invocation) {
        core::dispatch_checked(permissions, dispatcher, std::move(invocation));
    };
    // Before any window is made, so that a failure shows only its own.
    mark_running_or_end(has_display);
    if (has_display) {
        desktop_shell().emplace(*app, context, invoke, has_argument(argc, argv, "--automation"));
        loop.post([] { desktop_shell()->open_configured_windows(); });
    }
    desktop_services().emplace(*app, desktop_shell() ? &*desktop_shell() : nullptr);
    app->set_desktop(&*desktop_services());
    loop.post([&app, has_display] { setup_app(*app, has_display); });

    std::unique_ptr<TestBridge> bridge;
    if (auto path = environment.non_empty_text("VARNOK_TEST_BRIDGE")) start_test_bridge(*app, invoke, *path, bridge);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal_number, on_exit_signal, &*app);

    const int status = loop.run();
    core::cleanup_on_exit(*app, {core::RunEventKind::exit, std::nullopt});
    // Workers may still be inside long commands; the process ends without
    // waiting for them.
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace varnok::app

extern "C" __attribute__((visibility("default"))) int varnok_run_app(int argc, char** argv) {
    return varnok::app::run_app(argc, argv);
}
