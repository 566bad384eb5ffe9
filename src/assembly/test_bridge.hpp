#pragma once
// The test bridge: when VARNOK_TEST_BRIDGE names a socket path, black-box tests
// call commands through it and receive every event sent to the windows, as JSON
// lines. Requests {"id":N,"cmd":"name","args":{...}} are answered
// {"id":N,"ok":value} or {"id":N,"err":"text"}; events arrive as
// {"event":"name","payload":value}. Only processes of the same user may connect.
// A request may name the window it calls as ({"window":"panel"}); it calls as
// "main" otherwise.

#include "base/json_fwd.hpp"
#include "base/result.hpp"
#include "core/events.hpp"
#include "platform/spawn/unique_fd.hpp"
#include "platform/thread_group.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnok::app {

class TestBridge {
public:
    using Reply = std::function<void(Result<Json>)>;
    using Handler = std::function<void(std::string window, std::string command, Json args, Reply reply)>;

    static Result<std::unique_ptr<TestBridge>> listen(const std::string& path, Handler handler);

    // Stops listening, disconnects every client and joins their threads.
    ~TestBridge();

    // Sends the event's JSON text as it was written for every sink.
    void send_event(const core::Event& event);

private:
    struct Client;
    TestBridge(int listener, Handler handler);
    void accept_clients(std::stop_token stop);
    void serve(std::shared_ptr<Client> client);

    platform::UniqueFd listener_;
    Handler handler_;
    std::mutex lock_;
    std::vector<std::shared_ptr<Client>> clients_;
    std::jthread acceptor_;
    platform::ThreadGroup client_threads_;  // last: joined before the members above go
};

}  // namespace varnok::app
