#include "core/checked_dispatch.hpp"

namespace varnok::shell {

void dispatch_checked(const Permissions& permissions, app::Dispatcher& dispatcher, app::Invocation invocation) {
    if (auto allowed = permissions.check(invocation.window, invocation.name); !allowed) {
        invocation.reply.send(allowed.failure());
        return;
    }
    dispatcher.dispatch(std::move(invocation));
}

}  // namespace varnok::shell
