// Transfers against a local HTTPS server with a certificate authority of its own.
#include "desktop/updater/https_fetch.hpp"

#include "platform/spawn/spawn.hpp"
#include "support/forked_child.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace varnok::shell::desktop {
namespace {

// Runs the Python server as a child process for the length of one test. The constructor returns
// after the server's first output line, so the port is known before a test builds an address.
// Files may be added under root() afterwards, as the tests do.
class UpdateServer {
public:
    // `bytes_per_second`: the pace files are sent at; 0 for as fast as it goes.
    explicit UpdateServer(int bytes_per_second = 0) {
        std::filesystem::create_directories(root());
        platform::SpawnOptions options;
        options.program = "/usr/bin/python3";
        options.args = {HTTPS_UPDATE_SERVER, root(), dir / "certs", "0", std::to_string(bytes_per_second)};
        auto child = platform::spawn(options);
        if (!child) throw std::runtime_error(child.error());
        child_ = std::move(*child);
        std::string line;
        // Reading one byte at a time stops exactly at the newline. It also stops at end of file,
        // so a server that dies early does not leave the test waiting here.
        char c;
        while (read(child_.stdout_pipe.get(), &c, 1) == 1 && c != '\n') line += c;
        // A line such as "PORT 43210" gives "43210".
        port_ = line.starts_with("PORT ") ? line.substr(5) : "";
    }
    ~UpdateServer() {
        // SIGKILL cannot be ignored, so the wait that follows ends, and it reaps the child so that
        // no zombie stays behind.
        kill(child_.pid, SIGKILL);
        (void)platform::wait_for_exit(child_.pid);
    }
    std::string root() const { return dir / "root"; }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + port_ + "/" + path; }
    // The default limit is 1 MiB. Tests with larger bodies, or with a limit to exceed, pass their
    // own.
    HttpsOptions options(uint64_t largest = 1 << 20) const { return {dir / "certs/ca.pem", largest, VARNOK_PROGRAM}; }

    testing::TempDir dir;

private:
    platform::Child child_;
    std::string port_;
};

TEST(HttpsFetch, FetchesFromAServerItsAuthorityVouchesFor) {
    UpdateServer server;
    testing::write_file(server.root() + "/latest.json", R"({"version":"0.20.0"})");
    auto text = fetch_text(server.url("latest.json"), server.options());
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, R"({"version":"0.20.0"})");
}

TEST(HttpsFetch, RefusesWhatIsNotVerifiedHttps) {
    UpdateServer server;
    testing::write_file(server.root() + "/latest.json", "{}");
    // The file's content is the address that a request for "moved" is sent on to. Nothing needs to
    // listen at that address, since it is to be refused for its scheme.
    testing::write_file(server.root() + "/moved.redirect", "http://127.0.0.1:9/latest.json");
    testing::write_file(server.root() + "/big", std::string(2000, 'x'));
    const struct Case {
        const char* name;
        std::string url;
        HttpsOptions options;
        const char* error;
    } cases[] = {
        {"plain HTTP", "http://127.0.0.1:9/latest.json", server.options(), "refused an address that is not HTTPS"},
        {"redirect to plain HTTP", server.url("moved"), server.options(), "refused a redirect to an address that is not HTTPS"},
        {"unknown authority", server.url("latest.json"), {"", 1 << 20, VARNOK_PROGRAM}, "certificate"},
        {"too large", server.url("big"), server.options(1000), "the download is larger than 1000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = fetch_text(c.url, c.options);
        ASSERT_FALSE(text.ok());
        // A part of the message is enough here, because the text around it may come from the TLS
        // library.
        EXPECT_NE(text.error().find(c.error), std::string::npos) << text.error();
    }
}

TEST(HttpsFetch, StreamsADownloadIntoTheFileAndReportsItsLength) {
    UpdateServer server;
    // At 3,000,000 bytes the body is over the default limit of 1,048,576, which is why the call
    // below raises it to 10,000,000.
    const std::string body(3 * 1000 * 1000, 'a');
    testing::write_file(server.root() + "/varnok.tar.gz", body);
    const std::string target = server.dir / "download";
    // The test opens the descriptor and closes it itself after the download. O_CLOEXEC keeps it
    // from being inherited by a program that is executed meanwhile.
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    std::optional<uint64_t> length;
    uint64_t received = 0;
    int starts = 0;
    // The first callback counts its calls as well as keeping the length, so a repeated start would
    // show. The second adds up the pieces, whose total must equal the whole body.
    DownloadObserver observer{[&](std::optional<uint64_t> l) { length = l, ++starts; },
                              [&](uint64_t bytes) { received += bytes; }};
    auto done = download_to(server.url("varnok.tar.gz"), fd, server.options(10 * 1000 * 1000), observer);
    close(fd);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(length, body.size());
    EXPECT_EQ(received, body.size());
    EXPECT_EQ(testing::read_file(target), body);
}

// Whether the process has ended (gone, or a zombie nobody reaped yet).
bool has_ended(pid_t pid) {
    // On Linux this file reads like "1234 (varnok) S 1 ...", so the state letter stands two
    // characters after the closing bracket.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto state = line.find(") ");
    return state != std::string::npos && line[state + 2] == 'Z';
}

// The state is polled every 20 ms instead of waited for, because the transfer is a child of the
// forked program and not of this process, which waitpid would require.
bool ends_within(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!has_ended(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The transfer runs in a process of its own: nothing may leave it running on.
TEST(HttpsFetch, ADownloadThatCannotBeWrittenStopsItsTransfer) {
    // Sent over 20 s: only a transfer that is stopped ends well before.
    UpdateServer server(256 * 1024);
    // The 5 MiB body is under the 10 MiB limit passed below, so its size cannot be the reason the
    // download fails.
    testing::write_file(server.root() + "/varnok.tar.gz", std::string(5 * 1024 * 1024, 'a'));
    const std::string target = server.dir / "download";
    testing::write_file(target, "");
    // Writing to a descriptor opened for reading fails, which gives a write error without having
    // to fill a disk.
    const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    DownloadObserver observer{[](std::optional<uint64_t>) {}, [](uint64_t) {}};
    const auto began = std::chrono::steady_clock::now();
    auto done = download_to(server.url("varnok.tar.gz"), fd, server.options(10 * 1024 * 1024), observer);
    close(fd);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.error().find("could not write the download"), std::string::npos) << done.error();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
}

// A server that takes the connection and never answers: its transfer writes
// nothing, so no closed pipe would end it.
class SilentServer {
public:
    // The port is left at zero, so the system picks a free one and getsockname reads it back. The
    // kernel completes connections to a listening socket by itself, so a client connects although
    // accept is never called, and then waits for a TLS answer.
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("could not listen");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd_); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

private:
    int fd_;
    int port_;
};

TEST(HttpsFetch, TheTransferEndsWithTheProgramThatStartedIt) {
    SilentServer server;
    int pids[2];
    // The pipe brings the transfer's process id back from the forked program, whose memory is
    // separate from the test's.
    ASSERT_EQ(pipe(pids), 0);
    const std::string url = server.url();
    // A stand-in for the desktop program: it starts a transfer, then is killed while it waits.
    testing::ForkedChild program([&] {
        platform::SpawnOptions options;
        options.program = VARNOK_PROGRAM;
        options.args = {"--https-transfer", url, "1000", ""};
        // Out of the stand-in's group, which the test kills whole.
        options.new_process_group = true;
        auto transfer = platform::spawn(options);
        // A failed start is sent as -1, so the test fails at its check instead of waiting for an
        // id.
        const pid_t pid = transfer ? transfer->pid : -1;
        (void)!write(pids[1], &pid, sizeof pid);
        // The program has to be alive when it is killed; returning here would end it too early.
        pause();
    });
    // With its own write end still open, the test would never see end of file and would hang in
    // the read if the child ended without writing.
    close(pids[1]);
    pid_t transfer = -1;
    ASSERT_EQ(read(pids[0], &transfer, sizeof transfer), static_cast<ssize_t>(sizeof transfer));
    close(pids[0]);
    // This must stop the test before the kill at its end: kill with -1 signals all processes the
    // user may signal.
    ASSERT_GT(transfer, 0);
    // The pause gives the transfer time to connect and settle into waiting. Without the check that
    // follows, a transfer that failed at once would pass as one ended by its program's death.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(has_ended(transfer)) << "the transfer ended before its program";
    program.kill();
    EXPECT_TRUE(ends_within(transfer, std::chrono::seconds(5)));
    kill(transfer, SIGKILL);  // should it have outlived its program
}

}  // namespace
}  // namespace varnok::shell::desktop
