#include "desktop/glib_main_loop.hpp"

#include <glib.h>

namespace varnok::app {

GlibMainLoop::GlibMainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

GlibMainLoop::~GlibMainLoop() { g_main_loop_unref(loop_); }

// Always through the loop: g_main_context_invoke would run the work at once on the calling thread
// whenever it can take the context, as any thread can before the loop runs.
void GlibMainLoop::post(std::function<void()> work) {
    auto* task = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GlibMainLoop::quit(int status) {
    status_ = status;
    g_main_loop_quit(loop_);
}

int GlibMainLoop::run() {
    g_main_loop_run(loop_);
    return status_;
}

}  // namespace varnok::app
