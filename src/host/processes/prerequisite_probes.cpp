/*
 * Gathers what the app reports about its tools by running them as short-lived child processes
 * under a time limit. Version probes for the three tools run in parallel, and each agent's sign-in
 * probe is chained to its own version. Failures turn into JSON null instead of errors, so one tool
 * that is absent or stuck leaves the other answers intact.
 */
#include "host/processes/prerequisite_probes.hpp"

#include "base/json.hpp"
#include "base/utf8.hpp"
#include "host/env/program_lookup.hpp"

#include <array>
#include <future>
#include <string_view>

namespace varnok::host {
namespace {

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Claude Code prints its sign-in state as JSON with a boolean "loggedIn".
Json claude_logged_in(const platform::Environment& environment) {
    auto probe = run_probe("claude", {"auth", "status"}, environment);
    if (!probe) return nullptr;
    // With exceptions turned off, text that is not JSON yields a discarded value, which the object
    // check below rejects.
    Json state = Json::parse(probe->stdout_text, nullptr, false);
    if (!state.is_object()) return nullptr;
    auto logged_in = state.find("loggedIn");
    if (logged_in == state.end() || !logged_in->is_boolean()) return nullptr;
    return *logged_in;
}

// Codex answers its sign-in state by its exit code.
Json codex_logged_in(const platform::Environment& environment) {
    auto probe = run_probe("codex", {"login", "status"}, environment);
    if (!probe) return nullptr;
    if (probe->code == 0) return true;
    if (probe->code == 1) return false;
    // Other codes say nothing about the sign-in, so they give null rather than false.
    return nullptr;
}

// The package manager whose install advice fits this machine.
Json installer(const platform::Environment& environment) {
    constexpr std::array<std::string_view, 4> package_managers = {"apt", "dnf", "pacman", "brew"};
    const std::string path = environment.text("PATH").value_or("");
    // The order is the preference: a machine with both apt and brew gets "apt".
    for (auto manager : package_managers) {
        if (env::path_entries(manager, path)) return std::string(manager);
    }
    return nullptr;
}

// Null both when the shell answered and when none was asked.
Json unanswered_json(const env::Adopted& adopted) {
    if (!adopted.unanswered) return nullptr;
    Json record = Json::object();
    record["shell"] = adopted.unanswered->shell;
    record["timedOut"] = adopted.unanswered->timed_out;
    return record;
}

}  // namespace

std::optional<platform::Finished> run_probe(const std::string& tool, std::vector<std::string> args,
                                            const platform::Environment& environment,
                                            const platform::EnvChanges& changes) {
    platform::SpawnOptions options;
    options.program = env::which(tool, environment);
    options.args = std::move(args);
    options.environment = environment.for_child(changes);
    auto finished = platform::run_to_end(std::move(options), std::chrono::steady_clock::now() + probe_time_limit);
    // A program ended at the limit may have printed half an answer, so its output is dropped. A
    // non-zero exit is still returned, for callers such as codex_logged_in that read the code.
    if (!finished || finished->timed_out) return std::nullopt;
    return std::move(*finished);
}

std::optional<std::string> tool_version(const std::string& tool, const platform::Environment& environment) {
    auto probe = run_probe(tool, {"--version"}, environment);
    if (!probe || probe->code != 0) return std::nullopt;
    return std::move(probe->stdout_text);
}

// The environment is read from several threads at once and must not change until this returns. A
// version and a sign-in that are both slow can take about 2 × 20 = 40 seconds together, while the
// two agents do not add up.
Json prerequisites(const platform::Environment& environment, const env::Adopted& adopted, bool login) {
    auto version_of = [&](const char* tool) {
        return std::async(std::launch::async, [&environment, tool] { return tool_version(tool, environment); });
    };
    auto claude = version_of("claude");
    auto codex = version_of("codex");
    auto git = version_of("git");

    // A sign-in probe runs as soon as its program's version is known.
    auto sign_in = [&](std::future<std::optional<std::string>>& version, Json (*probe)(const platform::Environment&)) {
        // Holds references to the version future and the environment. That works because a future
        // from std::async waits for its task when destroyed, and the sign-in futures, declared
        // later, are destroyed before the version futures.
        return std::async(std::launch::async, [&version, probe, &environment, login]() -> std::pair<Json, Json> {
            // get() empties the future, so the version text travels back in the pair with the
            // sign-in state.
            auto text = version.get();
            // No sign-in probe runs when the caller did not ask for one or the program gave no
            // version; the state is then null.
            Json state = login && text ? probe(environment) : Json(nullptr);
            return {text_or_null(text), state};
        });
    };
    auto claude_state = sign_in(claude, claude_logged_in);
    auto codex_state = sign_in(codex, codex_logged_in);
    auto [claude_version, claude_signed_in] = claude_state.get();
    auto [codex_version, codex_signed_in] = codex_state.get();

    Json answer = Json::object();
    // No probe is run for these two; the keys are present with null.
    answer["tmux"] = nullptr;
    answer["tmuxPath"] = nullptr;
    answer["git"] = text_or_null(git.get());
    answer["claude"] = claude_version;
    answer["codex"] = codex_version;
    answer["path"] = environment.text("PATH").value_or("");
    answer["unanswered"] = unanswered_json(adopted);
    answer["os"] = "linux";
    answer["installer"] = installer(environment);
    answer["claudeLoggedIn"] = claude_signed_in;
    answer["codexLoggedIn"] = codex_signed_in;
    return answer;
}

}  // namespace varnok::host
