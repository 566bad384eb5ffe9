/*
 * Reports when a watched session's output has stood still for quiet_after, and when it moves
 * again. look_for_quiet decides this for one output, with quiet_told_at as its memory between
 * looks. The watch's thread applies it to each watched output, collects the reports under the
 * locks and emits them after letting go. It then sleeps until the earliest look asked for, or
 * until woken_ is set.
 */
#include "host/sessions/quiet_watch.hpp"

#include "base/json.hpp"
#include "host/sessions/agent_questions.hpp"

#include <vector>

namespace varnok::host {

QuietNews look_for_quiet(PaneOutput& output, std::chrono::steady_clock::time_point now) {
    QuietNews news;
    if (!output.printed) return news;
    if (output.quiet_told_at) {
        // This silence has been told already, so it is not told twice and asks for no timed look.
        if (output.printed_at <= *output.quiet_told_at) return news;
        output.quiet_told_at.reset();
        news.change = QuietNews::spoke;
    } else if (now - output.printed_at >= quiet_after) {
        output.quiet_told_at = now;
        news.change = QuietNews::fell_quiet;
        news.question = question_on_screen(output.buffer.bytes());
        return news;
    }
    // With output at 10.0 s, a look at 11.5 s asks for another at 13.0 s, when the three seconds
    // are full. After `spoke` this time may already be past; the next look then follows at once
    // and tells the new quiet.
    news.look_again = output.printed_at + quiet_after;
    return news;
}

std::optional<std::string> quiet_question(const PaneOutput& output) {
    if (!output.quiet_told_at || output.printed_at > *output.quiet_told_at) return std::nullopt;
    return question_on_screen(output.buffer.bytes());
}

namespace {

struct QuietReport {
    QuietTarget target;
    bool quiet;
    std::string question;
};

}  // namespace

void QuietWatch::watch(const std::shared_ptr<PaneOutput>& output, QuietTarget target) {
    {
        std::lock_guard guard(lock_);
        // The key is the output's address, so assigning also replaces an expired entry whose
        // address has been used again.
        watched_[output.get()] = {output, std::move(target)};
        if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
        woken_ = true;
    }
    wakeup_.notify_one();
}

// Call without an output's lock held: run takes lock_ first and output locks inside it, and the
// opposite order could deadlock.
void QuietWatch::wake() {
    {
        std::lock_guard guard(lock_);
        woken_ = true;
    }
    wakeup_.notify_one();
}

void QuietWatch::run(std::stop_token stop) {
    std::unique_lock lock(lock_);
    while (!stop.stop_requested()) {
        // Cleared before the scan, so a wake that comes while the reports are emitted is still set
        // at the wait below and ends it at once.
        woken_ = false;
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> next;
        std::vector<QuietReport> reports;
        for (auto entry = watched_.begin(); entry != watched_.end();) {
            // Declared before the guard, so the output and its mutex outlive the guard even if
            // this is the last reference.
            auto output = entry->second.output.lock();
            if (!output) {
                entry = watched_.erase(entry);
                continue;
            }
            std::lock_guard guard(output->lock);
            if (output->read_to_end) {
                entry = watched_.erase(entry);
                continue;
            }
            QuietNews news = look_for_quiet(*output, now);
            if (news.change != QuietNews::none) {
                // The target is copied, since the entry may be replaced while lock_ is free.
                reports.push_back({entry->second.target, news.change == QuietNews::fell_quiet, std::move(news.question)});
            }
            if (news.look_again && (!next || *news.look_again < *next)) next = news.look_again;
            ++entry;
        }
        lock.unlock();
        for (const auto& news : reports) {
            news.target.events->emit("agent_quiet", Json{{"project", news.target.project},
                                                         {"task", news.target.task},
                                                         {"quiet", news.quiet},
                                                         {"question", news.question}});
        }
        lock.lock();
        if (next) {
            wakeup_.wait_until(lock, stop, *next, [this] { return woken_; });
        } else {
            wakeup_.wait(lock, stop, [this] { return woken_; });
        }
    }
}

QuietWatch& quiet_watch() {
    static QuietWatch& watch = *new QuietWatch;
    return watch;
}

}  // namespace varnok::host
