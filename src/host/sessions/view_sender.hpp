#pragma once
// Sending a pane's output on to its terminal views, at the pace a person can
// see. The pane's reader only appends to each view's backlog under the output
// lock; one sender thread for the process hands each view at most one event
// per round, of at most 64 KiB, and runs at most one round per 16 ms. So a
// burst becomes a few large events, encoded once each, at most 4 MB a second
// for a view (a screen holds a few KB; no one reads faster), and a slow page
// never holds the reader. A view whose backlog outgrows 1 MiB has fallen too
// far behind to catch up: its backlog is dropped and it is sent a fresh replay
// of the pane's buffer, as a view attached at that moment would get it, at
// most four times a second: a pane that prints without pause is shown as
// snapshots, not as its stream. The buffer itself loses nothing. A replay's
// event is the object {"replay": text} where live output's is the text: the
// page draws it afresh and answers none of the queries in it, which the pane
// asked long before.

#include "host/sessions/pane.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace varnok::host {

// The largest event a view is sent in one round.
constexpr size_t view_event_limit = 64 * 1024;
// The most output a view may wait for before a replay replaces it: a quarter
// of a second of rounds, and four times a replay, so a replay is only sent
// when it costs the page less than catching up would.
constexpr size_t view_backlog_limit = 1024 * 1024;
// The least time between two rounds: one frame of the page.
constexpr auto view_round_interval = std::chrono::milliseconds(16);
// The least time between two replays to one view: each is a whole buffer for
// the page to parse, so a view that stays behind gets a few a second at most.
constexpr auto view_replay_interval = std::chrono::milliseconds(250);

// The buffer's text as a view sees it: whole characters only (a character
// still cut short at its end waits for the rest), invalid bytes as U+FFFD.
std::string buffered_text(const PaneOutput& output);

// Appends text to every view's backlog; a view whose backlog outgrows its
// bound is marked behind instead. Call with the output lock held; answers
// whether the sender is to be woken for this pane.
bool queue_for_views(PaneOutput& output, std::string_view text);

// One round for a pane: takes what each view is due (under the output lock),
// then emits it outside the lock. A view whose event name is invalid is
// dropped. Answers whether output (or a replay not yet due) is still waiting.
bool send_to_views(PaneOutput& output, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

class ViewSender {
public:
    // Asks for a round for the pane; the first round after a quiet spell runs at once.
    void wake(const std::shared_ptr<PaneOutput>& output);

private:
    void run(std::stop_token stop);

    std::mutex lock_;
    std::condition_variable_any wakeup_;
    std::map<const PaneOutput*, std::weak_ptr<PaneOutput>> due_;
    std::jthread thread_;  // started by the first wake; last: stopped and joined first
};

// The process's one sender, never destroyed: panes' readers may wake it while the process exits.
ViewSender& view_sender();

}  // namespace varnok::host
