#pragma once
// The table of agent processes the application started with piped streams
// (one-shot action turns and the project assistant's processes), by the id the
// user interface gave each.

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"
#include "platform/terminal/keeper.hpp"
#include "platform/thread_group.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnok::host {

class StdinWriter;

// The card and the action a one-shot turn runs for.
struct Turn {
    std::string card;
    std::string action;
};

// How long a kid's tree gets to end once its keeper is released.
inline constexpr auto kid_tree_end_limit = std::chrono::seconds(5);

struct Kid {
    // Owns the kid's whole process tree, also what left the kid's session; shared with its relay.
    std::shared_ptr<platform::Keeper> keeper;
    std::shared_ptr<StdinWriter> stdin_writer;  // absent when the kid got its whole input at start
    std::optional<Turn> turn;                   // absent for the assistant
};

class Kids {
public:
    Kids();
    // Stops the kids' relays and joins them; a relay stopped so ends its kid's
    // process tree first, as nothing would reap the kid after it.
    ~Kids();

    // Puts the kid under `id`; a kid already there leaves the table and its
    // input is closed.
    void insert(const std::string& id, Kid kid);
    // Takes the kid under `id` out of the table.
    std::optional<Kid> remove(const std::string& id);
    // The same, only when that kid is the one `keeper` holds (not a later kid of the same id).
    void remove_process(const std::string& id, const platform::Keeper& keeper);

    // Queues bytes for the kid's input: "no such session", "that session takes
    // no input", or the error of an earlier write.
    Result<void> write(const std::string& id, std::string data);

    std::vector<Turn> running_turns() const;

    // Kills the process tree of every kid in the table and empties it, then
    // gives the kids' relays a moment to report their ends.
    void kill_kids();

    // Runs a kid's relay on a thread of the table's own, counted so the exit
    // can wait for it. `relay` gets a descriptor that turns readable when the
    // table goes away: it then stops waiting for the kid.
    void start_relay(std::function<void(int stop)> relay);

private:
    void relay_ended();

    mutable std::mutex lock_;
    std::map<std::string, Kid> kids_;
    std::condition_variable relays_idle_;
    size_t relays_ = 0;
    platform::UniqueFd stop_;  // an eventfd, written when the table goes away
    platform::ThreadGroup relays_threads_;  // last: joined before the members above go
};

}  // namespace varnok::host
