/*
 * Holds the running agent processes under one mutex until remove, remove_process or kill_kids
 * takes them out. Relays run on threads the table owns and are counted in relays_, which lets
 * kill_kids wait for them. The destructor writes stop_ and nothing here reads it back, so it stays
 * readable for every relay that polls it while the threads are joined.
 */
#include "host/processes/kids.hpp"

#include "host/processes/stdin_writer.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace varnok::host {
namespace {

// Rounds up, so 0.4 ms left is waited as 1 ms rather than 0; a deadline already past gives 0, not
// a negative wait.
std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

Kids::Kids() : stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Kids::~Kids() {
    const uint64_t one = 1;
    (void)!::write(stop_.get(), &one, sizeof one);
}

void Kids::insert(const std::string& id, Kid kid) {
    // Declared before the guard, so the old kid is destroyed after the lock is released: dropping
    // the last reference to its StdinWriter joins a thread. `leaving` in remove_process is placed
    // the same way.
    Kid replaced;
    std::lock_guard guard(lock_);
    // try_emplace leaves `kid` unmoved when the id is taken, so it can still be moved in below.
    auto [place, added] = kids_.try_emplace(id, std::move(kid));
    if (!added) {
        replaced = std::move(place->second);
        place->second = std::move(kid);
    }
}

std::optional<Kid> Kids::remove(const std::string& id) {
    std::lock_guard guard(lock_);
    auto place = kids_.find(id);
    if (place == kids_.end()) return std::nullopt;
    Kid kid = std::move(place->second);
    kids_.erase(place);
    return kid;
}

void Kids::remove_process(const std::string& id, const platform::Keeper& keeper) {
    std::optional<Kid> leaving;
    std::lock_guard guard(lock_);
    auto place = kids_.find(id);
    if (place == kids_.end() || place->second.keeper.get() != &keeper) return;
    leaving = std::move(place->second);
    kids_.erase(place);
}

Result<void> Kids::write(const std::string& id, std::string data) {
    std::lock_guard guard(lock_);
    auto place = kids_.find(id);
    if (place == kids_.end()) return fail("no such session");
    if (!place->second.stdin_writer) return fail("that session takes no input");
    return place->second.stdin_writer->write(std::move(data));
}

std::vector<Turn> Kids::running_turns() const {
    std::lock_guard guard(lock_);
    std::vector<Turn> turns;
    for (const auto& [id, kid] : kids_) {
        if (kid.turn) turns.push_back(*kid.turn);
    }
    return turns;
}

void Kids::kill_kids() {
    std::unique_lock guard(lock_);
    for (auto& [id, kid] : kids_) kid.keeper->release();
    // Their inputs close only then: a kid that sees its input end first could end by itself.
    const auto deadline = std::chrono::steady_clock::now() + kid_tree_end_limit;
    // One deadline serves the whole table: if the first tree takes 3 of the 5 seconds, the others
    // share the remaining 2.
    for (auto& [id, kid] : kids_) {
        kid.keeper->wait_gone(time_left(deadline));
        kid.stdin_writer.reset();
    }
    kids_.clear();
    // The wait lets go of the lock, which relay_ended needs to count down.
    relays_idle_.wait_for(guard, std::chrono::seconds(2), [&] { return relays_ == 0; });
}

void Kids::start_relay(std::function<void(int stop)> relay) {
    {
        std::lock_guard guard(lock_);
        // Counted before the thread exists, so kill_kids cannot miss a relay that has yet to run.
        ++relays_;
    }
    relays_threads_.start([this, relay = std::move(relay)] {
        relay(stop_.get());
        relay_ended();
    });
}

void Kids::relay_ended() {
    std::lock_guard guard(lock_);
    if (--relays_ == 0) relays_idle_.notify_all();
}

}  // namespace varnok::host
