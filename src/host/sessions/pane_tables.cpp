/*
 * Finds panes by name or by run id and ends them when they leave their table. Lookups copy a
 * pane's handle out under the table's lock, so the caller can go on using it once the lock is
 * gone. Ending a pane goes the other way: it is first moved out of the map under the lock, and its
 * job is let go only afterwards.
 */
#include "host/sessions/pane_tables.hpp"

#include "host/env/name_checks.hpp"

#include <unistd.h>

#include <atomic>
#include <cctype>

namespace varnok::host {
namespace {

std::atomic<uint64_t> run_counter{0};

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    // The loop variable is unsigned because isdigit is undefined for negative char values.
    for (unsigned char c : text) {
        if (!std::isdigit(c)) return false;
    }
    return true;
}

std::optional<PaneHandle> find_run_in(PaneTable& table, std::string_view run_id) {
    std::lock_guard guard(table.lock);
    for (const auto& [name, pane] : table.entries) {
        if (pane.handle.run_id == run_id) return pane.handle;
    }
    return std::nullopt;
}

}  // namespace

PaneTable::~PaneTable() {
    std::map<std::string, Pane> ending;
    {
        std::lock_guard guard(lock);
        // The panes are destroyed when `ending` leaves the destructor's body, so the lock is free
        // by then and exit_waiters is joined only afterwards.
        ending.swap(entries);
    }
}

// Never destroyed: the panes' threads may still use them while the process
// exits, and the keepers end every pane's processes once it has.
PaneTable& sessions() {
    static PaneTable& table = *new PaneTable;
    return table;
}

PaneTable& windows() {
    static PaneTable& table = *new PaneTable;
    return table;
}

Result<std::string> session_name(std::string_view card_id) {
    auto checked = env::check_path_component("card id", card_id);
    if (!checked) return checked.failure();
    return "varnok-" + std::string(card_id);
}

std::string new_run_id() {
    // Process 4211 makes "4211-0", then "4211-1"; the atomic step keeps two threads from getting
    // the same number.
    return std::to_string(getpid()) + "-" + std::to_string(run_counter.fetch_add(1));
}

bool is_run_id(std::string_view text) {
    const size_t hyphen = text.find('-');
    if (hyphen == std::string_view::npos) return false;
    // A second hyphen lands in the second part and fails there: "12-3-4" leaves "3-4". "12-" fails
    // on its empty part.
    return all_digits(text.substr(0, hyphen)) && all_digits(text.substr(hyphen + 1));
}

Result<PaneHandle> find_session(std::string_view card_id) {
    auto name = session_name(card_id);
    if (!name) return name.failure();
    auto& table = sessions();
    std::lock_guard guard(table.lock);
    auto entry = table.entries.find(*name);
    if (entry == table.entries.end()) return fail("no session: " + *name);
    return entry->second.handle;
}

std::optional<PaneHandle> find_run(std::string_view run_id) {
    if (auto found = find_run_in(sessions(), run_id)) return found;
    return find_run_in(windows(), run_id);
}

void terminate_job(Pane pane) {
    mark_released(*pane.handle.state);
    if (pane.job) pane.job->terminate(job_end_limit);
}

void remove_window(const std::string& name) {
    std::optional<Pane> taken;
    {
        auto& table = windows();
        std::lock_guard guard(table.lock);
        auto entry = table.entries.find(name);
        if (entry == table.entries.end()) return;
        // Moved out here and ended below, because the terminate may wait and would hold up every
        // lookup in this table.
        taken = std::move(entry->second);
        table.entries.erase(entry);
    }
    terminate_job(std::move(*taken));
}

}  // namespace varnok::host
