/*
 * Puts links to one script in a directory that goes first on the app's path, and reads back what
 * its runs recorded. The record directory, handed over in FAKE_RECORD, is where the two sides
 * meet; program and kid together name a run's files. Only the reading of arguments waits for its
 * file to appear.
 */
#include "fake_programs.hpp"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace varnok::testing {

FakePrograms::FakePrograms(std::initializer_list<std::string> names) {
    for (const auto& name : names) {
        std::filesystem::create_symlink(FAKE_AGENT_SCRIPT, bin_ / name);
    }
}

AppOptions FakePrograms::app_options(std::map<std::string, std::string> env) const {
    AppOptions options;
    env["FAKE_RECORD"] = record_.path();
    options.env = std::move(env);
    options.path_prefix = {bin_.path()};
    return options;
}

std::optional<std::vector<std::string>> FakePrograms::arguments(const std::string& program, const std::string& kid,
                                                                std::chrono::milliseconds timeout) const {
    const std::string path = record_ / (program + "." + kid + ".args");
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(path)) {
        // The clock is read only after a look that found nothing, so a file already there is
        // returned even with a timeout of zero.
        if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
    std::vector<std::string> args;
    std::istringstream text(read_file(path));
    // Splitting at NUL keeps spaces and newlines inside an argument, and empty arguments count:
    // "a\0\0b\0" gives "a", "" and "b".
    for (std::string arg; std::getline(text, arg, '\0');) args.push_back(arg);
    return args;
}

std::optional<std::string> FakePrograms::environment_value(const std::string& program, const std::string& kid,
                                                           const std::string& name) const {
    std::istringstream text(read_file(record_ / (program + "." + kid + ".env")));
    for (std::string line; std::getline(text, line);) {
        // With the "=" in the prefix, A does not match AB=1, and A=b=c gives "b=c".
        if (line.starts_with(name + "=")) return line.substr(name.size() + 1);
    }
    return std::nullopt;
}

std::optional<int> FakePrograms::pid(const std::string& program, const std::string& kid) const {
    const std::string path = record_ / (program + "." + kid + ".pid");
    if (!std::filesystem::exists(path)) return std::nullopt;
    return std::stoi(read_file(path));
}

}  // namespace varnok::testing
