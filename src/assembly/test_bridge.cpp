#include "assembly/test_bridge.hpp"

#include "base/json.hpp"
#include "platform/unix_socket.hpp"

#include <unistd.h>

#include <algorithm>
#include <thread>

namespace varnok::app {

struct TestBridge::Client {
    int fd;
    std::mutex write_lock;

    void send(const Json& message) { send_line(message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"); }

    void send_line(const std::string& line) {
        std::lock_guard guard(write_lock);
        platform::write_all(fd, line);
    }
};

Result<std::unique_ptr<TestBridge>> TestBridge::listen(const std::string& path, Handler handler) {
    auto listener = platform::listen_unix(path);
    if (!listener) return listener.failure();
    std::unique_ptr<TestBridge> bridge(new TestBridge(*listener, std::move(handler)));
    std::thread([raw = bridge.get()] { raw->accept_clients(); }).detach();
    return bridge;
}

TestBridge::TestBridge(int listener, Handler handler) : listener_(listener), handler_(std::move(handler)) {}

void TestBridge::send_event(const core::Event& event) {
    const std::string line = "{\"event\":" + core::json_text(event.name) + ",\"payload\":" + *event.json + "}\n";
    std::lock_guard guard(lock_);
    for (auto& client : clients_) client->send_line(line);
}

void TestBridge::accept_clients() {
    while (true) {
        const int fd = platform::accept_client(listener_);
        if (fd < 0) continue;
        if (platform::peer_uid(fd) != getuid()) {
            close(fd);
            continue;
        }
        auto client = std::make_shared<Client>();
        client->fd = fd;
        {
            std::lock_guard guard(lock_);
            clients_.push_back(client);
        }
        std::thread([this, client] { serve(client); }).detach();
    }
}

void TestBridge::serve(std::shared_ptr<Client> client) {
    std::string pending, line;
    while (platform::read_line(client->fd, pending, line)) {
        auto request = Json::parse(line, nullptr, false);
        if (!request.is_object() || !request["cmd"].is_string()) {
            client->send({{"id", request.is_object() ? request["id"] : Json()}, {"err", "not a request: " + line}});
            continue;
        }
        Json id = request["id"];
        std::string window = request["window"].is_string() ? request["window"].get<std::string>() : "main";
        handler_(std::move(window), request["cmd"].get<std::string>(), request["args"], [client, id](Result<Json> answer) {
            if (answer) {
                client->send({{"id", id}, {"ok", *answer}});
            } else {
                client->send({{"id", id}, {"err", answer.error()}});
            }
        });
    }
    {
        std::lock_guard guard(lock_);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    }
    close(client->fd);
}

}  // namespace varnok::app
