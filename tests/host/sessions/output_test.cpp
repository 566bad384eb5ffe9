// The pane's output pipeline: cursor queries, UTF-8 carry, the bounded
// buffer with its safe cut, views and their sender, and the capture cleaning.

#include "base/json.hpp"
#include "base/utf8.hpp"
#include "host/sessions/bracketed_paste.hpp"
#include "host/sessions/capture_text.hpp"
#include "host/sessions/output_buffer.hpp"
#include "host/sessions/output_pipeline.hpp"
#include "host/sessions/pane_tables.hpp"
#include "host/sessions/pane_views.hpp"
#include "host/sessions/view_sender.hpp"

#include <gtest/gtest.h>

#include <future>

namespace varnok::host {
namespace {

TEST(CursorQueries, AreAnsweredAndRemovedAlsoWhenSplit) {
    struct Case {
        std::vector<std::string> reads;
        std::string clean;
        size_t queries;
    };
    const std::vector<Case> cases = {
        {{"a\x1b[6nb\x1b[6n"}, "ab", 2},
        {{"a\x1b", "[6nb"}, "ab", 1},
        {{"a\x1b[", "6n"}, "a", 1},
        {{"a\x1b[6", "xb"}, "a\x1b[6xb", 0},
        {{"\x1b[6n"}, "", 1},
        {{"\x1b[31m"}, "\x1b[31m", 0},
    };
    for (const auto& c : cases) {
        CursorQueryFilter filter;
        std::string clean;
        size_t queries = 0;
        for (const auto& read : c.reads) queries += filter.filter(read, clean);
        EXPECT_EQ(clean, c.clean);
        EXPECT_EQ(queries, c.queries);
    }
}

// A pane output with one view whose events are recorded. The test runs the
// sender's rounds itself: the pane counts as already due, so the reader never
// wakes the process's sender thread for it.
struct OutputWithView : EventEmitter {
    std::shared_ptr<PaneOutput> output = std::make_shared<PaneOutput>();
    mutable std::vector<std::string> events;  // "<view> <text>"

    OutputWithView() {
        output->views.push_back(View{"v", this});
        output->sending_due = true;
    }

    // A replay is recorded as "replay:" and its text.
    void emit(const std::string& name, const Json& payload) const override {
        const std::string text =
            payload.is_object() ? "replay:" + payload.at("replay").get<std::string>() : payload.get<std::string>();
        events.push_back(name.substr(4) + " " + text);
    }

    // One round of the sender; answers whether output is still waiting.
    bool round(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) {
        const bool waiting = send_to_views(*output, now);
        output->sending_due = true;
        return waiting;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> only;
        for (const auto& event : events) only.push_back(event.substr(event.find(' ') + 1));
        return only;
    }
};

TEST(OutputFeed, QueuesWholeCharactersAndKeepsRawBytes) {
    OutputWithView view;
    OutputFeed feed(view.output);
    feed.take("a\xe2");                // a three-byte character split 1 + 2
    feed.take("\x82\xac" "b\xff" "c");  // then an invalid byte
    feed.take("d");
    view.round();
    EXPECT_EQ(view.texts(), (std::vector<std::string>{"a\xe2\x82\xac" "bcd"}));
    EXPECT_EQ(view.output->buffer.bytes(), "a\xe2\x82\xac" "b\xff" "cd");
}

// What follows an invalid byte reaches the views with it, not only once more output comes.
TEST(OutputFeed, PassesOnWhatFollowsAnInvalidByteAtOnce) {
    OutputWithView view;
    OutputFeed feed(view.output);
    feed.take("a\xff" "b\xfe" "c\xe2\x82");  // two invalid bytes, then a character cut short
    view.round();
    EXPECT_EQ(view.texts(), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(view.output->incomplete, 2u);
    EXPECT_EQ(buffered_text(*view.output), "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c");
}

// A screen drawn again after a resize is kept and shown, but is no sign of life: a quiet agent stays quiet.
TEST(OutputFeed, AScreenDrawnAgainAfterAResizeLeavesTheLastOutputsTime) {
    OutputWithView view;
    OutputFeed feed(view.output);
    const auto start = std::chrono::steady_clock::now();
    view.output->redrawn_until = start + std::chrono::hours(1);
    feed.take("the first screen");
    ASSERT_TRUE(view.output->printed) << "a first output is one, redrawn or not";
    const auto first = view.output->printed_at;
    feed.take("the same screen, wider");
    EXPECT_EQ(view.output->printed_at, first);
    EXPECT_EQ(view.output->buffer.bytes(), "the first screenthe same screen, wider");

    view.output->redrawn_until = start;
    feed.take("new words");
    EXPECT_GT(view.output->printed_at, first);
}

// A burst reaches a view as few events, each at most the limit and cut between characters, in order.
TEST(ViewSender, CoalescesABurstIntoBoundedEventsInOrder) {
    OutputWithView view;
    OutputFeed feed(view.output);
    std::string sent;
    for (int i = 0; i < 3000; ++i) {
        const std::string chunk = "line " + std::to_string(i) + " \xe2\x9c\x93 \xc3\xa9t\xc3\xa9 " + std::string(200, '.') + "\r\n";
        feed.take(chunk);
        sent += chunk;
    }
    ASSERT_LE(sent.size(), view_backlog_limit);
    int rounds = 1;
    while (view.round()) ++rounds;
    EXPECT_EQ(rounds, static_cast<int>((sent.size() + view_event_limit - 1) / view_event_limit));
    std::string received;
    for (const auto& text : view.texts()) {
        EXPECT_LE(text.size(), view_event_limit);
        EXPECT_TRUE(is_valid_utf8(text));
        received += text;
    }
    EXPECT_EQ(received, sent);
    EXPECT_FALSE(view.round());
    EXPECT_EQ(view.events.size(), static_cast<size_t>(rounds));
}

// A view that fell too far behind gets the buffer as a replay, not its backlog; later output follows as usual.
TEST(ViewSender, SendsAViewFarBehindAFreshReplay) {
    OutputWithView view;
    OutputFeed feed(view.output);
    const std::string block(64 * 1024, 'x');
    for (size_t sent = 0; sent <= view_backlog_limit; sent += block.size()) feed.take(block);
    feed.take("tail\xe2\x82");  // the last character is still cut short
    EXPECT_FALSE(view.round());
    ASSERT_EQ(view.texts().size(), 1u);
    const std::string buffered(view.output->buffer.bytes().substr(0, view.output->buffer.size() - 2));
    EXPECT_EQ(view.texts()[0], "replay:" + buffered);
    EXPECT_TRUE(buffered.ends_with("tail"));
    feed.take("\xac!");
    view.round();
    EXPECT_EQ(view.texts().back(), "\xe2\x82\xac!");
}

// A view that stays behind is sent replays a few times a second, not one per round.
TEST(ViewSender, PacesTheReplaysOfAViewThatStaysBehind) {
    OutputWithView view;
    OutputFeed feed(view.output);
    const std::string block(64 * 1024, 'x');
    const auto fall_behind = [&] {
        for (size_t sent = 0; sent <= view_backlog_limit; sent += block.size()) feed.take(block);
    };
    const auto start = std::chrono::steady_clock::now();
    fall_behind();
    EXPECT_FALSE(view.round(start));
    fall_behind();
    EXPECT_TRUE(view.round(start + view_round_interval));  // the replay waits
    EXPECT_EQ(view.events.size(), 1u);
    EXPECT_FALSE(view.round(start + view_replay_interval));
    ASSERT_EQ(view.events.size(), 2u);
    EXPECT_TRUE(view.texts()[1].starts_with("replay:"));
}

// Each view gets its own output: one attached later starts from the buffer's whole text, and a view
// whose event name is invalid is dropped.
TEST(ViewSender, KeepsEachViewsOwnOutput) {
    OutputWithView view;
    OutputFeed feed(view.output);
    feed.take("one \xe2");
    ASSERT_TRUE(attach_view(*view.output, "late", view));
    view.output->views.push_back(View{"bad id", &view});
    feed.take("\x82\xac two");
    view.round();
    EXPECT_EQ(view.events, (std::vector<std::string>{"late one ", "v one \xe2\x82\xac two", "late \xe2\x82\xac two"}));
    EXPECT_EQ(view.output->views.size(), 2u);
}

// A view attached to a full buffer gets all of it in one event, larger than a round's limit, so the page
// can draw it at once; the live text follows in order, nothing of it in the replay and nothing repeated.
TEST(ViewSender, ReplaysAFullBufferWholeThenTheLiveTextInOrder) {
    OutputWithView view;
    view.output->views.clear();
    OutputFeed feed(view.output);
    std::string printed;
    for (int i = 0; printed.size() < 2 * OutputBuffer::default_capacity; ++i) {
        const std::string line = "before " + std::to_string(i) + " \xe2\x9c\x93\r\n";
        feed.take(line);
        printed += line;
    }
    ASSERT_TRUE(attach_view(*view.output, "late", view));
    ASSERT_EQ(view.texts().size(), 1u);
    const std::string replay = view.texts()[0];
    EXPECT_GT(replay.size(), view_event_limit);
    EXPECT_GE(replay.size(), OutputBuffer::default_capacity - 64);
    EXPECT_TRUE(printed.ends_with(replay));
    std::string live;
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "after " + std::to_string(i) + "\r\n";
        feed.take(line);
        live += line;
    }
    while (view.round()) {
    }
    std::string received;
    for (size_t i = 1; i < view.texts().size(); ++i) received += view.texts()[i];
    EXPECT_EQ(received, live);
}

// The reader only queues: a view whose events cannot be delivered (a sink that blocks) never holds it.
TEST(ViewSender, NeverHoldsTheReader) {
    struct Stuck : EventEmitter {
        explicit Stuck(std::shared_future<void> released) : released(std::move(released)) {}
        void emit(const std::string&, const Json&) const override { released.wait(); }
        std::shared_future<void> released;
    };
    std::promise<void> release;
    // The process's sender may still be sending to it after the test: never destroyed, and held
    // by a static, so that the leak checker does not take it for lost once the sender lets it go.
    static const Stuck* kept = nullptr;
    kept = new Stuck(release.get_future().share());
    const Stuck& stuck = *kept;
    auto output = std::make_shared<PaneOutput>();
    output->views.push_back(View{"stuck", &stuck});
    auto reading = std::async(std::launch::async, [output] {
        OutputFeed feed(output);
        const std::string chunk(8192, 'y');
        for (int i = 0; i < 1024; ++i) feed.take(chunk);  // 8 MiB, eight times the backlog's limit
    });
    // A held reader never ends; a free one ends in well under a second, but a sanitized build on a
    // machine under full load took 28 s for 32 MiB: the wait is long enough not to count speed.
    EXPECT_EQ(reading.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    release.set_value();
    std::lock_guard guard(output->lock);
    EXPECT_LE(output->views[0].backlog.size(), view_backlog_limit);
}

TEST(OutputBuffer, TrimsToTheLineAfterTheCut) {
    OutputBuffer buffer(10);
    buffer.append("0123\n5678\nabc");  // 14 bytes: cut at 4, first line feed at 4
    EXPECT_EQ(buffer.bytes(), "5678\nabc");
    buffer.append("defghi");  // 14 again: cut at 4, line feed at 4
    EXPECT_EQ(buffer.bytes(), "abcdefghi");
}

TEST(OutputBuffer, WithoutALineFeedKeepsTheTailCutAtASafeBoundary) {
    struct Case {
        std::string stream;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {"xxxxxxxxxx0123456789", "0123456789"},
        {"xxxxxxxx\x1b[31;1mred!", "red!"},                 // the cut falls inside a colour
        {"xxxxxxx\x1b]0;title\x07" "abc", "abc"},           // inside a title string
        {"xxxxxxx\xc3\xa9" "abcdefghi", "abcdefghi"},       // inside a character
        {"xxxxxxxxxxxx\x1b]0;unfinished", "\x1b]0;unfinished"},  // a sequence still being written stays whole
    };
    for (const auto& c : cases) {
        OutputBuffer buffer(10);
        buffer.append(c.stream);
        EXPECT_EQ(buffer.bytes(), c.kept) << c.stream;
    }
}

TEST(OutputBuffer, StaysBoundedOverALongStreamOfSmallChunks) {
    OutputBuffer buffer;
    std::string frame = "\x1b[H\x1b[1;32mframe \xc3\xa9\x1b[0m";
    for (int i = 0; i < 100'000; ++i) buffer.append(frame);
    EXPECT_LE(buffer.size(), OutputBuffer::default_capacity);
    EXPECT_GT(buffer.size(), OutputBuffer::default_capacity - frame.size());
    // It starts with a whole escape sequence or inside the text between them.
    const auto kept = buffer.bytes();
    EXPECT_TRUE(std::string_view("frame \xc3\xa9").ends_with(kept.substr(0, kept.find('\x1b')))) << kept.substr(0, 12);
}

TEST(CaptureText, DropsEscapesAndControls) {
    struct Case {
        std::string raw;
        std::string clean;
    };
    const std::vector<Case> cases = {
        {"a\r\nb", "a\nb"},
        {"\x1b[31mred\x1b[0m", "red"},
        {"\x1b]0;title\x07x", "x"},
        {"\x1b]0;t\x1b\\y", "y"},
        {"\x1b]0;a\x1b" "b\x07z", "z"},
        {"text\x1b", "text"},
        {"\t\x07", "\t"},
        {"\x1b(Bz", "z"},
        {"\x1b=k", "k"},
        {"\xc2\x9b" "c1\x7f", "c1"},
        {"ab\x1b[12;", "ab"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_capture(c.raw), c.clean) << c.raw;
}

TEST(Paste, TextCannotEndThePasteEarly) {
    EXPECT_EQ(paste_safe("hi"), "hi");
    EXPECT_EQ(paste_safe(""), "");
    EXPECT_EQ(paste_safe("a\x1b[201~b\x1b[200~c"), "abc");
    EXPECT_EQ(paste_safe("\x1b[20\x1b[201~1~x"), "x");  // a marker formed by a removal goes too
    EXPECT_EQ(paste_safe("\x1b[202~"), "\x1b[202~");
}

TEST(RunIds, HaveTheirForm) {
    for (const char* good : {"4242-7", "0-0", "1-23"}) EXPECT_TRUE(is_run_id(good)) << good;
    for (const char* bad : {"", "-1", "1-", "12-x", "1-2-3", "1 -2", "a1-2", "1--2"}) {
        EXPECT_FALSE(is_run_id(bad)) << bad;
    }
    const std::string first = new_run_id();
    EXPECT_TRUE(is_run_id(first));
    EXPECT_NE(new_run_id(), first);
}

TEST(SessionNames, RefuseWhatIsNotAPathComponent) {
    EXPECT_EQ(*session_name("c1"), "varnok-c1");
    EXPECT_EQ(session_name("../x").error(), "not a card id: ../x");
    EXPECT_EQ(session_name("-x").error(), "not a card id: -x");
}

}  // namespace
}  // namespace varnok::host
