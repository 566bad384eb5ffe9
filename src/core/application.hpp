#pragma once
// The application handle that commands receive: events to the windows, the
// managed state, the file-system scope, the asynchronous runtime and exiting.

#include "core/desktop.hpp"
#include "core/events.hpp"
#include "core/main_loop.hpp"
#include "core/managed_state.hpp"
#include "core/thread_pool.hpp"
#include "page_access/fs_scopes.hpp"
#include "page_access/resources.hpp"

#include <optional>

namespace varnok::core {

enum class RunEventKind { exit_requested, exit };

struct RunEvent {
    RunEventKind kind;
    std::optional<int> code;  // of an exit request
};

class Application {
public:
    Application(MainLoop& loop, std::string home_directory);

    MainLoop& loop() { return loop_; }
    EventHub& events() { return events_; }
    ManagedState& state() { return state_; }
    page_access::FsScopes& fs_scope() { return fs_scope_; }
    // Open files and watches the pages hold, by resource id.
    page_access::Resources& resources() { return resources_; }
    ThreadPool& pool() { return pool_; }
    // The windows, tray and notifications; null until the desktop is set up.
    Desktop* desktop() { return desktop_; }
    void set_desktop(Desktop* desktop) { desktop_ = desktop; }

    // An exit request: without a code it is refused and the application keeps
    // running; with one the loop ends with that status. Call on the loop's thread.
    void request_exit(std::optional<int> code);

private:
    MainLoop& loop_;
    EventHub events_;
    ManagedState state_;
    page_access::FsScopes fs_scope_;
    page_access::Resources resources_;
    Desktop* desktop_ = nullptr;
    ThreadPool pool_;  // last: its workers may still use the members above while it drains
};

// What the application does on each run event: the exit kills what the
// application started and removes its running marker. Answers whether an
// exit request is refused.
bool cleanup_on_exit(Application& app, const RunEvent& event);

}  // namespace varnok::core
