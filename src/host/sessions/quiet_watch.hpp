#pragma once
// Which agent sessions have fallen quiet. An agent at work keeps its terminal
// moving (a spinner, a clock); one that has printed and then stays still waits
// for the person: at its prompt, or at a question that no hook reports. One
// thread for the process tells the windows when a watched session falls quiet
// (with the question its screen shows, if it is a known one) and when it
// prints again: the event "agent_quiet" with {project, task, quiet, question}.
// The thread sleeps until the earliest session could have fallen quiet; a
// session's first output, and a quiet session's next, wake it.

#include "host/event_emitter.hpp"
#include "host/sessions/pane.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace varnok::host {

// Longer than the agents' own pauses while they start (up to about 2 s
// before their first screen), shorter than a person's patience with a card
// that says nothing of the question it waits on.
constexpr auto quiet_after = std::chrono::seconds(3);

// What a look at a session found: its quiet to report, or that it printed
// again after one, and when it is next worth a look.
struct QuietNews {
    enum Change { none, fell_quiet, spoke } change = none;
    std::string question;  // with fell_quiet: question_on_screen of its output
    std::optional<std::chrono::steady_clock::time_point> look_again;  // none: once it prints
};

// Looks at one session's output at `now`, and marks what it reports as told.
// Call with the output's lock held.
QuietNews look_for_quiet(PaneOutput& output, std::chrono::steady_clock::time_point now);

// The question a session shows while it stands quiet as last told ("" when it is no known
// one); none when no quiet was told or it has printed since. Call with the output's lock held.
std::optional<std::string> quiet_question(const PaneOutput& output);

// Where a session's news goes, and which card's session it is.
struct QuietTarget {
    const EventEmitter* events;
    std::string project;
    std::string task;
};

class QuietWatch {
public:
    // Watches the session until its output has ended.
    void watch(const std::shared_ptr<PaneOutput>& output, QuietTarget target);
    // A session printed its first output, or printed after a told quiet: its news is due.
    void wake();

private:
    struct Watched {
        std::weak_ptr<PaneOutput> output;
        QuietTarget target;
    };
    void run(std::stop_token stop);

    std::mutex lock_;
    std::condition_variable_any wakeup_;
    bool woken_ = false;
    std::map<const PaneOutput*, Watched> watched_;
    std::jthread thread_;  // started by the first watch; last: stopped and joined first
};

// The process's one watch, never destroyed: panes' readers may wake it while the process exits.
QuietWatch& quiet_watch();

}  // namespace varnok::host
