/*
 * Passes writes and resizes to the terminal registered under a view id. The mutex is held through
 * the terminal's own call, so a view cannot be removed or replaced in the middle of a write.
 */
#include "host/sessions/view_table.hpp"

#include "host/sessions/pane.hpp"

namespace varnok::host {
namespace {

constexpr std::string_view no_such_pty = "no such pty";

}  // namespace

void ViewTable::register_view(const std::string& id, std::shared_ptr<Terminal> terminal) {
    std::shared_ptr<Terminal> earlier;  // released after the lock
    std::lock_guard guard(lock_);
    // A new id gets an empty slot here, so `earlier` stays null and there is nothing to release.
    auto& slot = views_[id];
    earlier.swap(slot);
    slot = std::move(terminal);
}

Result<void> ViewTable::write(const std::string& id, std::string_view data) {
    std::lock_guard guard(lock_);
    auto view = views_.find(id);
    if (view == views_.end()) return fail(std::string(no_such_pty));
    return view->second->write(data);
}

Result<void> ViewTable::resize(const std::string& id, uint16_t cols, uint16_t rows) {
    std::lock_guard guard(lock_);
    auto view = views_.find(id);
    if (view == views_.end()) return fail(std::string(no_such_pty));
    return view->second->resize(cols, rows);
}

Result<void> ViewTable::remove(const std::string& id) {
    // Declared before the guard and so destroyed after it: if this was the last reference, the
    // terminal goes with the mutex already free.
    std::shared_ptr<Terminal> removed;
    std::lock_guard guard(lock_);
    auto view = views_.find(id);
    if (view == views_.end()) return fail(std::string(no_such_pty));
    removed = std::move(view->second);
    views_.erase(view);
    return {};
}

}  // namespace varnok::host
