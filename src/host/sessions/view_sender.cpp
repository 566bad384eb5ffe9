/*
 * Turns pane output into events for its views on one background thread. queue_for_views fills the
 * backlogs and says whether a wake is needed; wake enters the pane in due_, and run takes that
 * whole map each round and calls send_to_views for every pane still alive. The flag sending_due
 * joins the two sides: while it is set a round is owed, and new text wakes nobody.
 */
#include "host/sessions/view_sender.hpp"

#include "base/json.hpp"
#include "base/utf8.hpp"
#include "host/event_emitter.hpp"

#include <thread>
#include <vector>

namespace varnok::host {
namespace {

// The longest prefix of whole characters of at most `limit` bytes; the text is whole characters.
size_t cut_at_character(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    // For "abc€" and a limit of 4, byte 4 is inside the three-byte euro sign, so the cut steps
    // back to 3 and the sign waits whole for the next event.
    size_t cut = limit;
    while (cut > 0 && is_utf8_continuation(text[cut])) --cut;
    return cut;
}

// Owns its text, so the backlog may change once the lock is gone. The emitter is only pointed to
// and must still live then, even if the view has been detached.
struct Outgoing {
    std::string event;
    const EventEmitter* emitter;
    Json payload;
};

Json replay_of(std::string text) {
    Json replay = Json::object();
    replay["replay"] = std::move(text);
    return replay;
}

}  // namespace

std::string buffered_text(const PaneOutput& output) {
    const std::string_view bytes = output.buffer.bytes();
    // Ten bytes with two incomplete give the first eight; the min keeps the subtraction from
    // wrapping below zero.
    return utf8_lossy(bytes.substr(0, bytes.size() - std::min(output.incomplete, bytes.size())));
}

bool queue_for_views(PaneOutput& output, std::string_view text) {
    if (text.empty() || output.views.empty()) return false;
    for (View& view : output.views) {
        // A view that is behind needs no backlog, as its replay is taken from the whole buffer.
        if (view.behind) continue;
        view.backlog.append(text);
        if (view.backlog.size() > view_backlog_limit) {
            view.backlog.clear();
            view.backlog.shrink_to_fit();
            view.behind = true;
        }
    }
    if (output.sending_due) return false;
    output.sending_due = true;
    return true;
}

bool send_to_views(PaneOutput& output, std::chrono::steady_clock::time_point now) {
    std::vector<Outgoing> outgoing;
    bool waiting = false;
    {
        std::lock_guard guard(output.lock);
        // Cleared and set again within one hold of the lock, so queue_for_views sees only the
        // final value. If it ends up true, run enters the pane again itself.
        output.sending_due = false;
        std::erase_if(output.views, [](const View& view) { return !is_valid_event_name("pty:" + view.id); });
        for (View& view : output.views) {
            if (view.behind) {
                // The view stays behind and counts as waiting, so rounds go on until its replay is
                // due: with rounds exactly 16 ms apart, the one at 256 ms.
                if (now - view.replayed_at < view_replay_interval) {
                    waiting = true;
                    continue;
                }
                view.behind = false;
                view.replayed_at = now;
                outgoing.push_back({"pty:" + view.id, view.emitter, replay_of(buffered_text(output))});
                continue;
            }
            if (view.backlog.empty()) continue;
            const size_t cut = cut_at_character(view.backlog, view_event_limit);
            outgoing.push_back({"pty:" + view.id, view.emitter, Json(view.backlog.substr(0, cut))});
            // A backlog of 150 KiB of ASCII leaves as 64, 64 and 22 KiB over three rounds.
            view.backlog.erase(0, cut);
            waiting = waiting || !view.backlog.empty();
        }
        output.sending_due = waiting;
    }
    for (auto& event : outgoing) event.emitter->emit(event.event, event.payload);
    return waiting;
}

void ViewSender::wake(const std::shared_ptr<PaneOutput>& output) {
    {
        std::lock_guard guard(lock_);
        due_.emplace(output.get(), output);
        if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    wakeup_.notify_one();
}

// A round sends every due pane its views' output; a pane with output still
// waiting is due again in the next round, one interval later.
void ViewSender::run(std::stop_token stop) {
    std::unique_lock lock(lock_);
    for (;;) {
        wakeup_.wait(lock, stop, [this] { return !due_.empty(); });
        if (stop.stop_requested()) return;
        // Taking the whole map lets a wake during the round enter the pane afresh for the next
        // one.
        auto round = std::move(due_);
        due_.clear();
        lock.unlock();
        for (auto& [key, weak] : round) {
            auto output = weak.lock();
            if (output && send_to_views(*output)) {
                std::lock_guard guard(lock_);
                due_.emplace(key, weak);
            }
        }
        lock.lock();
        // The interval, whatever wakes the sender meanwhile; only a stop cuts it short.
        wakeup_.wait_for(lock, stop, view_round_interval, [] { return false; });
    }
}

ViewSender& view_sender() {
    static ViewSender& sender = *new ViewSender;
    return sender;
}

}  // namespace varnok::host
