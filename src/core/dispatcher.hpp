#pragma once
// The one door from the pages to the backend: finds the command an invocation
// names, reads its arguments, runs its body where the table says, and answers
// exactly once.

#include "base/json.hpp"
#include "base/result.hpp"
#include "core/command_table.hpp"

#include <functional>
#include <string>

namespace varnok::core {

class Application;

// A one-shot reply: the first answer goes out, any later one is dropped.
class ReplyChannel {
public:
    using Send = std::function<void(Result<Json>)>;
    explicit ReplyChannel(Send send) : send_(std::move(send)) {}
    void send(Result<Json> answer);

private:
    Send send_;
};

struct Invocation {
    std::string name;
    Json payload;
    std::string window;
    ReplyChannel reply;
};

class Dispatcher {
public:
    Dispatcher(Application& app, CommandTable commands, CommandTable facilities);

    // Handles the invocation (answering it now or from a task) and answers
    // true, or answers false when no command has its name. Call on the event
    // loop's thread.
    bool invoke_handler(Invocation& invocation);

    // invoke_handler, answering "Command <name> not found" for unknown names.
    void dispatch(Invocation invocation);

private:
    Application& app_;
    CommandTable commands_;
    CommandTable facilities_;
};

}  // namespace varnok::core
