/*
 * Runs the app against fake agents and reads back what they leave on disk. The constructor passes
 * the records directory and the slot directory through the environment, and `start_agent` then
 * makes the app launch a fake that writes its files there, named after the task. Since those files
 * appear at some later moment, the helpers that wait for them poll through `eventually`.
 */
#include "host_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace varnok::testing {
namespace {

// Takes two digits per byte, so `0d0a` becomes `\r\n`. A single digit left at the end is ignored.
std::string hex_decode(const std::string& hex) {
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}

}  // namespace

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more check after the deadline catches a condition that came true during the last sleep.
    return condition();
}

HostApp::HostApp(const std::string& slot_dir, std::map<std::string, std::string> env) {
    if (slot_dir.empty()) {
        // Without a shared directory the app gets a temporary one, so its agent slots are separate
        // from those of other apps.
        own_slots_.emplace();
        slot_dir_ = own_slots_->path();
    } else {
        slot_dir_ = slot_dir;
    }
    // These two are set last and win over entries of the same name from the caller.
    env["FAKE_AGENT_DIR"] = records_.path();
    env["VARNOK_SLOT_DIR"] = slot_dir_;
    AppOptions options;
    options.env = std::move(env);
    options.path_prefix = {FAKE_AGENT_BIN};
    // `app_` is the last member declared, so it is destroyed before the directories it uses.
    app_ = std::make_unique<AppUnderTest>(std::move(options));
}

Reply HostApp::start_agent(const std::string& task, const std::string& agent, const Json& extra) {
    Json args = {{"task", task},
                 {"project", project_id},
                 {"agent", agent},
                 {"cwd", records_.path()},
                 {"others", Json::array()},
                 {"env", {{"VARNOK_TASK", task}, {"VARNOK_PROJECT", project_id}}},
                 {"settings", "/s/settings.json"},
                 {"instructions", "/s/instructions.md"},
                 {"mcp", "/s/mcp.json"}};
    // An `extra` key replaces the whole value: passing `env` drops both default variables instead
    // of merging with them.
    for (const auto& [key, value] : extra.items()) args[key] = value;
    return app_->call("start_agent", args);
}

Json HostApp::agent_record(const std::string& task) {
    const std::string path = records_ / (task + ".json");
    Json record;
    eventually([&] {
        std::ifstream file(path);
        if (!file) return false;
        try {
            record = Json::parse(file);
            return true;
        } catch (const Json::exception&) {
            // A parse error is treated as a file still being written, so the poll goes on. If the
            // time runs out, the caller gets a null record.
            return false;
        }
    });
    return record;
}

bool HostApp::wait_agent_ready(const std::string& task) {
    return eventually([&] { return std::filesystem::exists(records_ / (task + ".ready")); });
}

std::vector<AgentRead> HostApp::agent_reads(const std::string& task) {
    std::vector<AgentRead> reads;
    // The file holds one hex word per read, so the boundaries between reads survive.
    std::ifstream file(records_ / (task + ".input"));
    std::string hex;
    while (file >> hex) reads.push_back({hex_decode(hex)});
    return reads;
}

std::string HostApp::log_path(const std::string& log) {
    return app_->state_root() + "/projects/" + project_id + "/events/" + log + ".jsonl";
}

std::string HostApp::card_log(const std::string& task) {
    std::ifstream file(log_path(task));
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace varnok::testing
