/*
 * Keeps windows reachable by label and shares their ownership with callers; looking up or removing
 * an unknown label yields null.
 */
#include "desktop/windows.hpp"

namespace varnok::shell::desktop {

Windows& Windows::instance() {
    static Windows windows;
    return windows;
}

// A window already registered under the same label is replaced, and the registry's share in it
// released.
void Windows::add(std::shared_ptr<WebWindow> window) { windows_[window->label()] = std::move(window); }

std::shared_ptr<WebWindow> Windows::find(const std::string& label) const {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

std::shared_ptr<WebWindow> Windows::remove(const std::string& label) {
    auto found = windows_.find(label);
    if (found == windows_.end()) return nullptr;
    auto window = std::move(found->second);
    windows_.erase(found);
    return window;
}

}  // namespace varnok::shell::desktop
