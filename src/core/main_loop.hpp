#pragma once
// The windowing event loop as the rest of the application sees it.

#include <functional>

namespace varnok::core {

class MainLoop {
public:
    virtual ~MainLoop() = default;
    // Runs `work` on the loop's thread, in the order posted. Safe from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Ends the loop; run() then returns `status`.
    virtual void quit(int status) = 0;
    virtual int run() = 0;
};

}  // namespace varnok::core
