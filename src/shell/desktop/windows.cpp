/*
 * Keeps one process-wide table of windows by label, created on first use; adding a label again
 * replaces its window, and an unknown label finds null.
 */
#include "shell/desktop/windows.hpp"

namespace varnok::shell::desktop {

Windows& Windows::instance() {
    static Windows windows;
    return windows;
}

void Windows::add(std::shared_ptr<WebWindow> window) { windows_[window->label()] = std::move(window); }

std::shared_ptr<WebWindow> Windows::find(const std::string& label) const {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

}  // namespace varnok::shell::desktop
