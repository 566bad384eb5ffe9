/*
 * Serves JSON lines over a Unix socket: one thread accepts clients and each client gets a thread
 * that reads its requests. The handler receives a reply function that may be called later and from
 * another thread, and events go to every client in the list. lock_ guards that list, while each
 * client's own lock guards its writes.
 */
#include "assembly/test_bridge.hpp"

#include "base/json.hpp"
#include "platform/unix_socket.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace varnok::app {

struct TestBridge::Client {
    // Open while a reply may still come, so a late one never reaches a
    // descriptor that was given to something else meanwhile.
    platform::UniqueFd fd;
    // Replies and events may be written from different threads; the lock keeps each line whole.
    std::mutex write_lock;

    void send(const Json& message) { send_line(message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"); }

    void send_line(const std::string& line) {
        std::lock_guard guard(write_lock);
        platform::write_all(fd.get(), line);
    }
};

Result<std::unique_ptr<TestBridge>> TestBridge::listen(const std::string& path, Handler handler) {
    auto listener = platform::listen_unix(path);
    if (!listener) return listener.failure();
    std::unique_ptr<TestBridge> bridge(new TestBridge(*listener, std::move(handler)));
    bridge->acceptor_ = std::jthread([raw = bridge.get()](std::stop_token stop) { raw->accept_clients(stop); });
    return bridge;
}

TestBridge::TestBridge(int listener, Handler handler) : listener_(listener), handler_(std::move(handler)) {}

// A listener that is shut down wakes the accept, a client's socket its read.
TestBridge::~TestBridge() {
    // The stop is requested before the shutdown so that the woken accept loop sees it and ends.
    // Once the acceptor is joined, no client can be added behind the loop below.
    acceptor_.request_stop();
    shutdown(listener_.get(), SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard guard(lock_);
    // The client threads are joined after this body has released the lock, which serve needs to
    // take itself off the list.
    for (auto& client : clients_) shutdown(client->fd.get(), SHUT_RDWR);
}

void TestBridge::send_event(const core::Event& event) {
    // The payload is already JSON text, so it is joined in as it stands instead of being parsed
    // and written again.
    const std::string line = "{\"event\":" + core::json_text(event.name) + ",\"payload\":" + *event.json + "}\n";
    std::lock_guard guard(lock_);
    for (auto& client : clients_) client->send_line(line);
}

void TestBridge::accept_clients(std::stop_token stop) {
    while (!stop.stop_requested()) {
        platform::UniqueFd fd(platform::accept_client(listener_.get()));
        if (!fd || stop.stop_requested() || platform::peer_uid(fd.get()) != getuid()) continue;
        auto client = std::make_shared<Client>();
        client->fd = std::move(fd);
        {
            std::lock_guard guard(lock_);
            // Listed before its thread starts, so that serve finds the entry to remove even when
            // the client disconnects at once.
            clients_.push_back(client);
        }
        client_threads_.start([this, client] { serve(client); });
    }
}

void TestBridge::serve(std::shared_ptr<Client> client) {
    std::string pending, line;
    while (platform::read_line(client->fd.get(), pending, line)) {
        auto request = Json::parse(line, nullptr, false);
        if (!request.is_object() || !request["cmd"].is_string()) {
            client->send({{"id", request.is_object() ? request["id"] : Json()}, {"err", "not a request: " + line}});
            continue;
        }
        Json id = request["id"];
        std::string window = request["window"].is_string() ? request["window"].get<std::string>() : "main";
        // The reply holds the client by shared pointer, so its descriptor stays open after serve
        // has ended. The id is returned as it came, and missing args arrive as null.
        handler_(std::move(window), request["cmd"].get<std::string>(), request["args"], [client, id](Result<Json> answer) {
            if (answer) {
                client->send({{"id", id}, {"ok", *answer}});
            } else {
                client->send({{"id", id}, {"err", answer.error()}});
            }
        });
    }
    std::lock_guard guard(lock_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

}  // namespace varnok::app
