/*
 * Opens Unix stream sockets as a server or a client, and moves lines of text over the connected
 * descriptors. listen_unix and connect_unix share fill_address, which turns a path or an abstract
 * name into a kernel address. Descriptors come back as plain ints, so the caller has to close
 * them. read_line leaves bytes beyond a line in the caller's pending string, so one connection
 * needs the same string on each call.
 */
#include "platform/unix_socket.hpp"

#include "base/os_error.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace varnok::platform {
namespace {

constexpr auto out_of_resources_pause = std::chrono::milliseconds(50);

Result<socklen_t> fill_address(std::string_view address, sockaddr_un& socket_address) {
    std::memset(&socket_address, 0, sizeof socket_address);
    socket_address.sun_family = AF_UNIX;
    // The bound is strict so that a path keeps room for its terminating zero: with the 108 bytes
    // Linux gives sun_path, 107 is the longest address accepted.
    if (address.empty() || address.size() >= sizeof socket_address.sun_path) {
        return fail("unusable socket address: " + std::string(address));
    }
    std::memcpy(socket_address.sun_path, address.data(), address.size());
    // A path counts its terminating zero, an abstract name must not, since there each byte is part
    // of the name. With sun_path at offset 2, "/tmp/a" gives 2 + 6 + 1 = 9, and a zero byte
    // followed by "ab" gives 2 + 3 = 5.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() +
                                  (address.front() == '\0' ? 0 : 1));
}

}  // namespace

Result<int> listen_unix(std::string_view address) {
    sockaddr_un socket_address;
    auto length = fill_address(address, socket_address);
    if (!length) return length.failure();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(os_failure("socket", errno));
    const bool is_path = address.front() != '\0';
    // A socket file left by an earlier listener would make bind fail with EADDRINUSE. An abstract
    // name has no file to remove.
    if (is_path) unlink(std::string(address).c_str());
    // The mode is set between bind and listen: until listen succeeds a connect is refused, so no
    // peer gets in under the wider mode.
    if (bind(fd, reinterpret_cast<sockaddr*>(&socket_address), *length) != 0 ||
        (is_path && chmod(std::string(address).c_str(), 0600) != 0) || listen(fd, 16) != 0) {
        // close may overwrite errno, so the cause is kept first.
        const int error = errno;
        close(fd);
        return fail(os_failure("socket", error));
    }
    return fd;
}

Result<int> connect_unix(std::string_view address) {
    sockaddr_un socket_address;
    auto length = fill_address(address, socket_address);
    if (!length) return length.failure();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(os_failure("socket", errno));
    if (connect(fd, reinterpret_cast<sockaddr*>(&socket_address), *length) != 0) {
        const int error = errno;
        close(fd);
        return fail(os_failure("socket", error));
    }
    return fd;
}

int accept_client(int listener) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
        std::this_thread::sleep_for(out_of_resources_pause);
    }
    return fd;
}

uid_t peer_uid(int fd) {
    ucred credentials;
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return static_cast<uid_t>(-1);
    return credentials.uid;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which by default ends
        // the process. send may also take only part: if 4 of 10 bytes go out, the next turn sends
        // the other 6.
        const ssize_t written = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool read_line(int fd, std::string& pending, std::string& line) {
    // Only what each read adds is searched: a long line is not scanned again per read.
    size_t scanned = 0;
    while (true) {
        // The search comes before the read, so a line already complete in `pending` is answered
        // without blocking. "ab\ncd" yields "ab" and leaves "cd".
        const auto end = pending.find('\n', scanned);
        if (end != std::string::npos) {
            line.assign(pending, 0, end);
            pending.erase(0, end + 1);
            return true;
        }
        scanned = pending.size();
        char buffer[65536];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        pending.append(buffer, static_cast<size_t>(count));
    }
}

}  // namespace varnok::platform
