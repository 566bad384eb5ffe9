// The pane's output pipeline: cursor queries, UTF-8 carry, the bounded
// buffer with its safe cut, views, and the capture cleaning.

#include "base/json.hpp"
#include "host/sessions/bracketed_paste.hpp"
#include "host/sessions/capture_text.hpp"
#include "host/sessions/output_buffer.hpp"
#include "host/sessions/output_pipeline.hpp"
#include "host/sessions/pane_tables.hpp"

#include <gtest/gtest.h>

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

// A pane output with one view whose events are recorded.
struct OutputWithView : EventEmitter {
    std::shared_ptr<PaneOutput> output = std::make_shared<PaneOutput>();
    mutable std::vector<std::string> texts;

    OutputWithView() { output->views.push_back(View{"v", this}); }
    void emit(const std::string&, const Json& payload) const override { texts.push_back(payload.get<std::string>()); }
};

TEST(OutputFeed, SendsCharactersWholeAndKeepsRawBytes) {
    OutputWithView view;
    OutputFeed feed(view.output);
    feed.take("a\xe2");           // a three-byte character split 1 + 2
    feed.take("\x82\xac" "b\xff" "c");  // then an invalid byte
    feed.take("d");
    EXPECT_EQ(view.texts, (std::vector<std::string>{"a", "\xe2\x82\xac" "b", "cd"}));
    EXPECT_EQ(view.output->buffer.bytes(), "a\xe2\x82\xac" "b\xff" "cd");
    EXPECT_EQ(view.output->bytes, 8u);
}

TEST(OutputFeed, DropsViewsWhoseEventNameIsInvalid) {
    OutputWithView view;
    view.output->views.push_back(View{"bad id", &view});
    OutputFeed feed(view.output);
    feed.take("x");
    EXPECT_EQ(view.output->views.size(), 1u);
    EXPECT_EQ(view.texts, std::vector<std::string>{"x"});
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
