// The table of agent processes owns its kids' relays: when it goes away, a
// relay blocked on a kid that runs on, or on an output someone else still
// holds, is stopped and joined, and no kid of it is left running or unreaped.

#include "base/json.hpp"
#include "host/agents/credentials.hpp"
#include "host/event_emitter.hpp"
#include "host/processes/kid_process.hpp"
#include "platform/environment.hpp"
#include "platform/process_liveness.hpp"
#include "support/temp_dir.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace varnok::host {
namespace {

using namespace std::chrono_literals;

class RecordedEvents : public EventEmitter {
public:
    void emit(const std::string& name, const Json& payload) const override {
        std::lock_guard guard(lock_);
        events_.emplace_back(name, payload);
    }

    // The payloads of the events of that name until now.
    std::vector<Json> of(const std::string& name) const {
        std::lock_guard guard(lock_);
        std::vector<Json> found;
        for (const auto& [event, payload] : events_) {
            if (event == name) found.push_back(payload);
        }
        return found;
    }

    std::vector<Json> wait_for(const std::string& name, size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        auto found = of(name);
        while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            found = of(name);
        }
        return found;
    }

private:
    mutable std::mutex lock_;
    mutable std::vector<std::pair<std::string, Json>> events_;
};

TEST(Kids, GoingAwayStopsEveryRelayAndEndsItsKid) {
    struct Case {
        const char* what;
        const char* script;  // prints its own pid, then the pid of what it leaves behind, if anything
        size_t lines;
    };
    const Case cases[] = {
        {"a kid that runs on", "echo $$; exec sleep 600", 1},
        {"a kid that closed its output and runs on", "echo $$; exec sleep 600 >&- 2>&-", 1},
        {"a kid whose output a process of another session holds", "echo $$; setsid sleep 600 & echo $!; exit 0", 2},
    };
    testing::TempDir home;
    platform::Environment::process().set("VARNOK_HOME", home.path());
    for (const auto& test : cases) {
        RecordedEvents events;
        auto kids = std::make_unique<Kids>();
        KidSpec spec{"sh", {"-c", test.script}, std::nullopt, std::nullopt, &claude_credentials()};
        auto started = spawn_kid(events, *kids, "k", std::move(spec), home.path(), {});
        ASSERT_TRUE(started.ok()) << test.what << ": " << started.error();
        const auto lines = events.wait_for("claude:k", test.lines);
        ASSERT_EQ(lines.size(), test.lines) << test.what;
        const pid_t kid = std::stoi(lines[0].get<std::string>());

        auto gone = std::async(std::launch::async, [&kids] { kids.reset(); });
        if (gone.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << test.what << ": the table's end waits for the kid";
            kill(kid, SIGKILL);
            if (test.lines > 1) kill(std::stoi(lines[1].get<std::string>()), SIGKILL);
        }
        gone.wait();
        EXPECT_EQ(events.of("claude:k:exit").size(), 1u) << test.what;
        EXPECT_NE(kill(kid, 0), 0) << test.what << ": the kid is still there";

        if (test.lines > 1) kill(std::stoi(lines[1].get<std::string>()), SIGKILL);
    }
    platform::Environment::process().set("VARNOK_HOME", "");
}

}  // namespace
}  // namespace varnok::host
