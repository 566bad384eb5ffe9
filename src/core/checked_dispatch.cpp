/*
 * Checks the calling window's permission for the command first; a refusal is sent as the reply and
 * never reaches the dispatcher.
 */
#include "core/checked_dispatch.hpp"

namespace varnok::core {

void dispatch_checked(const page_access::Permissions& permissions, Dispatcher& dispatcher, Invocation invocation) {
    if (auto allowed = permissions.check(invocation.window, invocation.name); !allowed) {
        invocation.reply.send(allowed.failure());
        return;
    }
    dispatcher.dispatch(std::move(invocation));
}

}  // namespace varnok::core
