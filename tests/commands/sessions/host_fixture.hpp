#pragma once
// The desktop process under test with fake agents first on PATH, its own
// agent slot directory, and helpers to read what the fakes recorded.

#include "support/app_under_test.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::testing {

// The bytes of one read of a fake agent from its terminal.
struct AgentRead {
    std::string bytes;
};

class HostApp {
public:
    // Two apps sharing `slot_dir` share their agent slots.
    explicit HostApp(const std::string& slot_dir = "", std::map<std::string, std::string> env = {});

    AppUnderTest& app() { return *app_; }
    Reply call(const std::string& command, const Json& args = Json::object()) { return app_->call(command, args); }

    // start_agent with the card's usual environment; `extra` keys override.
    Reply start_agent(const std::string& task, const std::string& agent, const Json& extra = Json::object());

    // What the fake agent of that card recorded at its start (waits for it).
    Json agent_record(const std::string& task);
    // Whether the fake agent reads its terminal raw by now.
    bool wait_agent_ready(const std::string& task);
    // Every read of the fake agent so far.
    std::vector<AgentRead> agent_reads(const std::string& task);
    // The card's events log, as text ("" when missing).
    std::string card_log(const std::string& task);
    std::string log_path(const std::string& log);

    const std::string& records() const { return records_.path(); }
    const std::string& slot_dir() const { return slot_dir_; }

private:
    TempDir records_;
    std::optional<TempDir> own_slots_;
    std::string slot_dir_;
    std::unique_ptr<AppUnderTest> app_;
};

constexpr const char* project_id = "p1";

// Polls until the condition holds or the time is up; answers the last result.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace varnok::testing
