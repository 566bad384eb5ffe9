/*
 * Widens the environment's PATH with what the login shell reports, then adopts the result. The
 * shell is run once under a time limit and its answer is cut out from between two marks.
 * Directories are merged before env::adopt runs, so adoption sees the wider PATH, and a shell that
 * gave no answer leaves PATH as it was.
 */
#include "host/processes/login_path.hpp"

#include "host/env/path_list.hpp"
#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"

#include <algorithm>
#include <chrono>

namespace varnok::host {
namespace {

constexpr std::string_view begin_mark = "<varnok-path>";
constexpr std::string_view end_mark = "</varnok-path>";

// With no `path`, `timed_out` tells a shell ended at the limit from one that failed or printed no
// usable answer.
struct LoginAnswer {
    std::optional<std::string> path;
    bool timed_out = false;
};

// As interactive as well as login: a stock .bashrc or .zshrc (where version managers put their
// folders) is read only by an interactive shell. Its own session keeps it off the person's
// terminal, and rc files may print anything around the answer, so it comes between marks.
LoginAnswer ask_login_shell(const std::string& shell, const platform::Environment& environment) {
    platform::SpawnOptions options;
    options.program = shell;
    // The marks stand inside single quotes, so the shell does not take their < and > for
    // redirections.
    options.args = {"-l", "-i", "-c", "printf '" + std::string(begin_mark) + "%s" + std::string(end_mark) + "' \"$PATH\""};
    options.environment = environment.for_child();
    options.new_session = true;
    auto finished = platform::run_to_end(std::move(options), std::chrono::steady_clock::now() + login_shell_limit);
    if (!finished) return {};
    if (finished->timed_out) return {std::nullopt, true};
    const std::string& out = finished->stdout_text;
    // The last begin mark counts, since the answer is printed after whatever the rc files wrote.
    const auto begin = out.rfind(begin_mark);
    if (finished->code != 0 || begin == std::string::npos) return {};
    const auto start = begin + begin_mark.size();
    const auto end = out.find(end_mark, start);
    if (end == std::string::npos) return {};
    return {out.substr(start, end - start), false};
}

// Our directories keep their places and so win lookups: "/usr/bin:/bin" with a login PATH of
// "/opt/x/bin:/bin" becomes "/usr/bin:/bin:/opt/x/bin". Each addition joins the list that later
// entries are compared with, so a repeat in the login PATH is added once.
void append_missing_directories(platform::Environment& environment, const std::string& login_path) {
    const std::string ours = environment.text("PATH").value_or("");
    auto directories = env::split_path_list(ours);
    for (auto& entry : env::split_path_list(login_path)) {
        // An empty PATH entry means the current directory, which is not taken over from the shell.
        if (entry.empty()) continue;
        const bool present = std::any_of(directories.begin(), directories.end(), [&](const std::string& d) {
            return env::same_directory(d, entry);
        });
        if (!present) directories.push_back(std::move(entry));
    }
    if (auto joined = env::join_path_list(directories)) environment.set("PATH", std::move(*joined));
}

}  // namespace

env::Adopted adopt_with_login_path(platform::Environment& environment) {
    std::optional<env::Unanswered> unanswered;
    // Without a SHELL nothing is asked, and nothing is recorded as unanswered either.
    if (auto shell = environment.non_empty_text("SHELL")) {
        auto answer = ask_login_shell(*shell, environment);
        if (answer.path) append_missing_directories(environment, *answer.path);
        else unanswered = env::Unanswered{*shell, answer.timed_out};
    }
    env::Adopted adopted = env::adopt(environment);
    adopted.unanswered = std::move(unanswered);
    return adopted;
}

}  // namespace varnok::host
