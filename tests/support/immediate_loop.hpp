#pragma once
// An event loop for in-process tests: posted work runs at once on the caller's thread.

#include "core/main_loop.hpp"

#include <optional>

namespace varnok::testing {

class ImmediateLoop : public core::MainLoop {
public:
    void post(std::function<void()> work) override { work(); }
    void quit(int status) override { quit_status = status; }
    int run() override { return quit_status.value_or(0); }

    std::optional<int> quit_status;
};

}  // namespace varnok::testing
