// Transfers against a local HTTPS server with a certificate authority of its own.
#include "desktop/updater/https_fetch.hpp"

#include "platform/spawn/spawn.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

namespace varnok::shell::desktop {
namespace {

class UpdateServer {
public:
    UpdateServer() {
        std::filesystem::create_directories(root());
        platform::SpawnOptions options;
        options.program = "/usr/bin/python3";
        options.args = {HTTPS_UPDATE_SERVER, root(), dir / "certs"};
        auto child = platform::spawn(options);
        if (!child) throw std::runtime_error(child.error());
        child_ = std::move(*child);
        std::string line;
        char c;
        while (read(child_.stdout_pipe.get(), &c, 1) == 1 && c != '\n') line += c;
        port_ = line.starts_with("PORT ") ? line.substr(5) : "";
    }
    ~UpdateServer() {
        kill(child_.pid, SIGKILL);
        (void)platform::wait_for_exit(child_.pid);
    }
    std::string root() const { return dir / "root"; }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + port_ + "/" + path; }
    HttpsOptions options(uint64_t largest = 1 << 20) const { return {dir / "certs/ca.pem", largest}; }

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
        {"unknown authority", server.url("latest.json"), {"", 1 << 20}, "certificate"},
        {"too large", server.url("big"), server.options(1000), "the download is larger than 1000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = fetch_text(c.url, c.options);
        ASSERT_FALSE(text.ok());
        EXPECT_NE(text.error().find(c.error), std::string::npos) << text.error();
    }
}

TEST(HttpsFetch, StreamsADownloadIntoTheFileAndReportsItsLength) {
    UpdateServer server;
    const std::string body(3 * 1000 * 1000, 'a');
    testing::write_file(server.root() + "/varnok.tar.gz", body);
    const std::string target = server.dir / "download";
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    std::optional<uint64_t> length;
    uint64_t received = 0;
    int starts = 0;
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

}  // namespace
}  // namespace varnok::shell::desktop
