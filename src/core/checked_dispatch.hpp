#pragma once
// The door both bridges (the windows' and the tests') use: the permission
// check, then the dispatcher.

#include "core/dispatcher.hpp"
#include "page_access/permissions.hpp"

namespace varnok::core {

// Call on the event loop's thread.
void dispatch_checked(const page_access::Permissions& permissions, Dispatcher& dispatcher, Invocation invocation);

}  // namespace varnok::core
