#pragma once
// Desktop notifications through the session's notification service; the
// default action (a click on the notification) brings its card back, with the
// activation token the service hands over for it.

#include "core/application.hpp"
#include "core/desktop.hpp"

namespace varnok::shell::desktop {

class Notifier {
public:
    explicit Notifier(core::Application& app) : app_(app) {}
    // Answers the notification service's error text when it cannot show it.
    Result<void> show(const core::Notification& notification);

private:
    core::Application& app_;
};

}  // namespace varnok::shell::desktop
