#pragma once
// The door both bridges (the windows' and the tests') use: the permission
// check, then the dispatcher.

#include "core/dispatcher.hpp"
#include "page_access/permissions.hpp"

namespace varnok::shell {

// Call on the event loop's thread.
void dispatch_checked(const Permissions& permissions, app::Dispatcher& dispatcher, app::Invocation invocation);

}  // namespace varnok::shell
