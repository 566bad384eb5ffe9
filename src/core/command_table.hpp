#pragma once
// The table of backend commands: name, where each runs, and its body.

#include "base/json.hpp"
#include "base/result.hpp"
#include "core/arg_reader.hpp"

#include <string>
#include <string_view>
#include <unordered_map>

namespace varnok::core {

class Application;

// What a body gets: the application, the calling window and its arguments.
struct CommandCall {
    Application& app;
    std::string_view window;
    ArgReader& args;
};

using CommandBody = Result<Json> (*)(CommandCall& call);

// Sync commands run on the event loop's thread inside the dispatch; async ones
// on the asynchronous runtime.
enum class Runs { sync, async };

struct Command {
    Runs runs;
    CommandBody body;
};

class CommandTable {
public:
    void add(std::string_view name, Runs runs, CommandBody body);
    // Exact, case-sensitive match; allocates nothing.
    const Command* find(std::string_view name) const;
    size_t size() const { return commands_.size(); }

private:
    std::unordered_map<std::string_view, Command> commands_;
};

}  // namespace varnok::core
