/*
 * Looks an invocation's name up in two tables, the commands before the facilities, and runs the
 * body at once or on the pool. Either way the answer leaves through the invocation's reply
 * channel.
 */
#include "core/dispatcher.hpp"

#include "core/application.hpp"

#include <exception>
#include <memory>

namespace varnok::core {
namespace {

void run_command(Application& app, const Command& command, Invocation& invocation) {
    ArgReader args(invocation.name, invocation.payload);
    CommandCall call{app, invocation.window, args};
    try {
        auto answer = command.body(call);
        // A failed argument read wins over whatever the body returned.
        invocation.reply.send(args.failed() ? Result<Json>(args.failure()) : std::move(answer));
    } catch (const std::exception& error) {
        invocation.reply.send(fail(error.what()));
    }
}

}  // namespace

void ReplyChannel::send(Result<Json> answer) {
    // Emptied before the call, so a second send, even from inside the callback, finds nothing to
    // call.
    auto send = std::move(send_);
    send_ = nullptr;
    if (send) send(std::move(answer));
}

Dispatcher::Dispatcher(Application& app, CommandTable commands, CommandTable facilities)
    : app_(app), commands_(std::move(commands)), facilities_(std::move(facilities)) {}

bool Dispatcher::invoke_handler(Invocation& invocation) {
    const Command* command = commands_.find(invocation.name);
    if (!command) command = facilities_.find(invocation.name);
    if (!command) return false;
    if (command->runs == Runs::sync) {
        run_command(app_, *command, invocation);
        return true;
    }
    // The task owns the invocation from here and the caller's is moved out. It holds plain
    // pointers to this dispatcher and its table entry, so the dispatcher must outlive it.
    auto task = std::make_shared<Invocation>(std::move(invocation));
    app_.pool().submit([this, command, task] { run_command(app_, *command, *task); });
    return true;
}

void Dispatcher::dispatch(Invocation invocation) {
    if (invoke_handler(invocation)) return;
    invocation.reply.send(fail("Command " + invocation.name + " not found"));
}

}  // namespace varnok::core
