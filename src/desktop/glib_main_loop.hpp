#pragma once
// The event loop on GLib's default main context.

#include "core/main_loop.hpp"

typedef struct _GMainLoop GMainLoop;

namespace varnok::app {

class GlibMainLoop : public core::MainLoop {
public:
    GlibMainLoop();
    ~GlibMainLoop() override;

    void post(std::function<void()> work) override;
    void quit(int status) override;
    int run() override;

private:
    GMainLoop* loop_;
    int status_ = 0;
};

}  // namespace varnok::app
