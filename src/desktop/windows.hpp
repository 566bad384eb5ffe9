#pragma once
// The open windows by label. Used on the event loop's thread only.

#include "desktop/web_window.hpp"

#include <map>
#include <memory>
#include <string>

namespace varnok::shell::desktop {

class Windows {
public:
    // The process's one registry.
    static Windows& instance();

    void add(std::shared_ptr<WebWindow> window);
    std::shared_ptr<WebWindow> find(const std::string& label) const;
    // Takes the window out of the registry; the caller ends it.
    std::shared_ptr<WebWindow> remove(const std::string& label);

private:
    std::map<std::string, std::shared_ptr<WebWindow>> windows_;
};

}  // namespace varnok::shell::desktop
