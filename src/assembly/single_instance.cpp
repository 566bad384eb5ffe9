/*
 * Decides whether this start becomes the listening instance or passes its arguments to the one
 * that already is. Whoever binds the address gets a guard, whose thread accepts one connection at
 * a time and reports each valid message to the callback. A start that cannot bind connects
 * instead, sends one line of JSON and waits for the other side to close.
 */
#include "assembly/single_instance.hpp"

#include "base/json.hpp"
#include "platform/unix_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <thread>

namespace varnok::app {
namespace {

std::string working_directory() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string();
}

bool hand_over(const std::string& address, const HandedOver& start) {
    auto fd = platform::connect_unix(address);
    if (!fd) return false;
    const Json message = {{"args", start.args}, {"cwd", working_directory()}, {"activationToken", start.activation_token}};
    // Arguments and paths may hold bytes that are not UTF-8, on which dump would throw by default;
    // here they are replaced. The newline ends the message for read_line.
    bool sent = platform::write_all(*fd, message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
    // Wait for the first instance to read it: it closes the connection then.
    char byte;
    while (sent && read(*fd, &byte, 1) > 0) {
    }
    close(*fd);
    return sent;
}

}  // namespace

std::string instance_address(const std::string& identifier) {
    // The leading zero byte puts the name in Linux's abstract namespace, so no socket file is left
    // behind. The user id keeps users apart: "app" for user 1000 gives "app.instance.1000" after
    // that byte.
    return std::string(1, '\0') + identifier + ".instance." + std::to_string(getuid());
}

SingleInstanceGuard::SingleInstanceGuard(int listener, SecondStart on_second_start)
    : listener_(listener), on_second_start_(std::move(on_second_start)) {
    if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    // Started last, since serve reads the listener and the wake pipe at once.
    thread_ = std::thread([this] { serve(); });
}

SingleInstanceGuard::~SingleInstanceGuard() {
    // The byte wakes the poll in serve. The descriptors are closed only after the join, while no
    // thread can still be polling them.
    if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
    thread_.join();
    close(listener_);
    if (wake_[0] >= 0) close(wake_[0]);
    if (wake_[1] >= 0) close(wake_[1]);
}

void SingleInstanceGuard::serve() {
    while (true) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Without a wake pipe only the listener is polled, and the second entry's revents stays 0.
        if (poll(fds, wake_[0] >= 0 ? 2 : 1, -1) < 0) continue;
        if (fds[1].revents) return;
        const int client = platform::accept_client(listener_);
        if (client < 0) continue;
        std::string pending, line;
        // Anyone on the machine can reach an abstract socket: act only for our own user.
        if (platform::peer_uid(client) == getuid() && platform::read_line(client, pending, line)) {
            auto message = Json::parse(line, nullptr, false);
            // Indexing a missing key here inserts null, so an absent field simply fails its type
            // check.
            if (message.is_object() && message["args"].is_array() && message["cwd"].is_string()) {
                HandedOver start;
                for (const auto& arg : message["args"]) {
                    if (arg.is_string()) start.args.push_back(arg.get<std::string>());
                }
                start.cwd = message["cwd"].get<std::string>();
                // An older copy's start hands over no token.
                if (message.contains("activationToken") && message["activationToken"].is_string()) {
                    start.activation_token = message["activationToken"].get<std::string>();
                }
                // Runs before the connection closes, so the later start waits until the callback
                // returns.
                on_second_start_(std::move(start));
            }
        }
        close(client);
    }
}

GuardOutcome install_single_instance_guard(const std::string& address, const HandedOver& start,
                                           SecondStart on_second_start) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto listener = platform::listen_unix(address)) {
            return {std::make_unique<SingleInstanceGuard>(*listener, std::move(on_second_start)), false};
        }
        if (hand_over(address, start)) return {nullptr, true};
        // The holder ended between our bind and connect: try to become it.
    }
    std::fprintf(stderr, "varnok: could not install the single-instance guard; running on its own\n");
    return {nullptr, false};
}

}  // namespace varnok::app
