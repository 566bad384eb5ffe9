// The file scope held against a page that tries to get out of it: links to
// wide directories, folders swapped for links while calls run, and open-file
// calls with lengths and positions that make no sense. Through the real app's
// test bridge, as the main window or the capture panel.

#include "read_bytes.hpp"
#include "support/app_under_test.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace varnok::shell {
namespace {

namespace fs = std::filesystem;
using testing::AppUnderTest;
using testing::read_file;
using testing::text_of;
using testing::write_file;
using namespace std::chrono_literals;

// allow_dir judges a directory by where its links lead, and keeps to where
// they led at the grant.
TEST(FsEscape, AllowDirJudgesTheDirectoryByItsRealPath) {
    AppUnderTest app;
    const fs::path home = app.home();
    fs::create_directories(home / "repo" / ".git");
    write_file(home / "repo" / ".git" / "HEAD", "ref: refs/heads/main\n");
    fs::create_directory_symlink("/", home / "to-root");
    fs::create_directory_symlink(home, home / "to-home");
    fs::create_directory_symlink(home / "repo" / ".git", home / "to-git");
    struct Case {
        fs::path grant;
        std::string refusal;  // empty: granted
        fs::path read;        // then read through the grant
        std::string answer;   // its text, or the error
    };
    const std::string hostname = (home / "to-root" / "etc" / "hostname").string();
    const std::vector<Case> cases = {
        {home / "to-root", "too wide a directory to allow: " + (home / "to-root").string(), hostname,
         "forbidden path: " + hostname},
        {home / "to-home", "too wide a directory to allow: " + (home / "to-home").string(),
         home / "to-home" / "repo" / ".git" / "HEAD", "forbidden path: " + (home / "to-home/repo/.git/HEAD").string()},
        {home / "to-git", "", home / "to-git" / "HEAD", "ref: refs/heads/main\n"},
    };
    for (const auto& c : cases) {
        auto granted = app.call("allow_dir", {{"path", c.grant}});
        EXPECT_EQ(granted.ok ? "" : granted.error, c.refusal) << c.grant;
        auto read = app.call("plugin:fs|read_text_file", {{"path", c.read}});
        EXPECT_EQ(read.ok ? read.value.get<std::string>() : read.error, c.answer) << c.read;
    }
    // The granted link, pointed at the root afterwards, still reaches only its old place.
    fs::remove(home / "to-git");
    fs::create_directory_symlink("/", home / "to-git");
    const std::string through = (home / "to-git" / "etc" / "hostname").string();
    EXPECT_EQ(app.call("plugin:fs|read_text_file", {{"path", through}}).error, "forbidden path: " + through);
    app.call("plugin:process|exit", {{"code", 0}});
}

// Swaps a directory with a link to a place outside the scope, back and
// forth, for as long as it lives.
class Swapper {
public:
    Swapper(const std::string& directory, const std::string& link) : directory_(directory), link_(link) {
        thread_ = std::thread([this] {
            while (!stop_) renameat2(AT_FDCWD, directory_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
        });
    }
    // Leaves the directory in its place.
    ~Swapper() {
        stop_ = true;
        thread_.join();
        if (fs::is_symlink(directory_)) renameat2(AT_FDCWD, directory_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
    }

private:
    const std::string directory_;
    const std::string link_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// No call lands outside the scope while a folder on its way is swapped for a
// link, whatever the moment of the swap; every call is answered.
TEST(FsEscape, AFolderSwappedForALinkNeverLeadsOutOfTheScope) {
    AppUnderTest app;
    ASSERT_TRUE(app.call("varnok_home").ok);
    testing::TempDir outside;
    struct Case {
        const char* window;
        std::string base;  // a folder of the window's scope
        const char* command;
        std::function<Json(const std::string& swapped)> args;
    };
    const std::string scratch = app.state_root() + "/projects/p1/work/c1/_scratch";
    const std::string root_folder = app.state_root() + "/race";
    const std::vector<Case> cases = {
        {"panel", scratch, "plugin:fs|write_file", [](const std::string& d) { return Json{{"path", d + "/new"}, {"data", {1}}}; }},
        {"panel", scratch, "plugin:fs|mkdir", [](const std::string& d) { return Json{{"path", d + "/sub"}}; }},
        {"panel", scratch, "plugin:fs|mkdir",
         [](const std::string& d) { return Json{{"path", d + "/deep/er"}, {"options", {{"recursive", true}}}}; }},
        {"panel", scratch, "plugin:fs|remove", [](const std::string& d) { return Json{{"path", d + "/victim"}}; }},
        {"panel", scratch, "plugin:fs|remove",
         [](const std::string& d) { return Json{{"path", d + "/tree"}, {"options", {{"recursive", true}}}}; }},
        {"main", root_folder, "plugin:fs|write_text_file",
         [](const std::string& d) { return Json{{"path", d + "/secret"}, {"data", "overwritten"}}; }},
        {"main", root_folder, "plugin:fs|read_text_file", [](const std::string& d) { return Json{{"path", d + "/secret"}}; }},
        {"main", root_folder, "plugin:fs|rename",
         [](const std::string& d) { return Json{{"oldPath", d + "/victim"}, {"newPath", d + "/moved"}}; }},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.window) + " " + c.command + " " + c.args("d").dump();
        for (const fs::path& base : {fs::path(outside.path()), fs::path(c.base) / "d"}) {
            fs::remove_all(base);
            fs::create_directories(base / "tree");
            write_file(base / "victim", "victim");
            write_file(base / "secret", base.string());
            write_file(base / "tree" / "leaf", "leaf");
        }
        fs::remove(fs::path(c.base) / "spare");
        fs::create_directory_symlink(outside.path(), fs::path(c.base) / "spare");
        {
            Swapper swapper(c.base + "/d", c.base + "/spare");
            for (int attempt = 0; attempt < 1000; ++attempt) {
                auto reply = app.call_as(c.window, c.command, c.args(c.base + "/d"), 5s);
                ASSERT_NE(reply.error, "no reply to " + std::string(c.command)) << what;
                EXPECT_FALSE(reply.ok && reply.value == outside.path()) << what << ": read outside";
            }
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"secret", "tree", "victim"})) << what;
        EXPECT_EQ(read_file(outside / "secret"), outside.path()) << what;
        EXPECT_TRUE(fs::exists(outside / "tree/leaf")) << what;
    }
    app.call("plugin:process|exit", {{"code", 0}});
}

// Open files: a read keeps to what the file holds and runs off the event
// loop; lengths, offsets and origins that make no sense are refused.
TEST(FsEscape, OpenFileReadsAndSeeksTakeOnlySensibleArguments) {
    AppUnderTest app;
    ASSERT_TRUE(app.call("varnok_home").ok);
    const std::string file = app.state_root() + "/eight.txt";
    write_file(file, "12345678");
    auto opened = app.call("plugin:fs|open", {{"path", file}, {"options", {{"read", true}}}});
    ASSERT_TRUE(opened.ok) << opened.error;
    const Json rid = opened.value;
    auto refusal = [](const char* key, const char* command, const std::string& detail) {
        return "invalid args `" + std::string(key) + "` for command `" + command + "`: " + detail;
    };
    struct Case {
        const char* command;
        Json args;
        Json answer;        // when answered
        std::string error;  // else
    };
    const std::vector<Case> cases = {
        {"plugin:fs|read", {{"len", 4294967296}}, "12345678", ""},
        {"plugin:fs|seek", {{"offset", 0}, {"whence", 0}}, 0, ""},
        {"plugin:fs|read", {{"len", 9007199254740991}}, "12345678", ""},
        {"plugin:fs|seek", {{"offset", -3}, {"whence", 2}}, 5, ""},
        {"plugin:fs|read", {{"len", -1}}, nullptr,
         refusal("len", "plugin:fs|read", "invalid value: integer `-1`, expected u64")},
        {"plugin:fs|read", {{"len", 1.5}}, nullptr,
         refusal("len", "plugin:fs|read", "invalid type: floating point `1.5`, expected u64")},
        {"plugin:fs|seek", {{"offset", 1}, {"whence", 3}}, nullptr,
         refusal("whence", "plugin:fs|seek", "invalid value: integer `3`, expected 0, 1 or 2")},
        {"plugin:fs|seek", {{"offset", 1}, {"whence", -1}}, nullptr,
         refusal("whence", "plugin:fs|seek", "invalid value: integer `-1`, expected 0, 1 or 2")},
        {"plugin:fs|seek", {{"offset", 0.5}, {"whence", 0}}, nullptr,
         refusal("offset", "plugin:fs|seek", "invalid type: floating point `0.5`, expected i64")},
        {"plugin:fs|read", {{"len", 2}}, "67", ""},  // the refusals moved nothing
        {"plugin:fs|seek", {{"offset", 0}, {"whence", 0}}, 0, ""},
        {"plugin:fs|read", {{"len", 4}, {"encoding", "base64"}}, "MTIzNA==", ""},  // as text, for the page
        {"plugin:fs|read", {{"len", 4}, {"encoding", "hex"}}, nullptr,
         refusal("encoding", "plugin:fs|read", "unknown variant `hex`, expected `base64`")},
        {"plugin:fs|read", {{"len", 4}}, "5678", ""},
    };
    for (const auto& c : cases) {
        Json args = c.args;
        args["rid"] = rid;
        auto reply = app.call(c.command, args);
        const std::string what = std::string(c.command) + " " + c.args.dump();
        if (!c.error.empty()) {
            EXPECT_EQ(reply.error, c.error) << what;
            continue;
        }
        ASSERT_TRUE(reply.ok) << what << ": " << reply.error;
        const bool bytes = std::string(c.command) == "plugin:fs|read" && reply.value.is_array();
        EXPECT_EQ(bytes ? Json(text_of(reply.value)) : reply.value, c.answer)
            << what;
    }

    // A read that waits for its data holds no other call.
    const std::string fifo = app.state_root() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    auto pipe = app.call("plugin:fs|open", {{"path", fifo}, {"options", {{"read", true}}}});
    ASSERT_TRUE(pipe.ok) << pipe.error;
    std::thread reader([&] {
        auto read = app.call("plugin:fs|read", {{"rid", pipe.value}, {"len", 10}});
        EXPECT_EQ(text_of(read.value), "abc");
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(app.call("owns_agents", Json::object(), 5s).ok);
    EXPECT_EQ(write(writer, "abc", 3), 3);
    reader.join();
    close(writer);
    app.call("plugin:process|exit", {{"code", 0}});
}

}  // namespace
}  // namespace varnok::shell
