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

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace varnok::app {

class TestBridge {
public:
    using Reply = std::function<void(Result<Json>)>;
    using Handler = std::function<void(std::string window, std::string command, Json args, Reply reply)>;

    static Result<std::unique_ptr<TestBridge>> listen(const std::string& path, Handler handler);

    // Sends the event's JSON text as it was written for every sink.
    void send_event(const core::Event& event);

private:
    struct Client;
    TestBridge(int listener, Handler handler);
    void accept_clients();
    void serve(std::shared_ptr<Client> client);

    int listener_;
    Handler handler_;
    std::mutex lock_;
    std::vector<std::shared_ptr<Client>> clients_;
};

}  // namespace varnok::app
