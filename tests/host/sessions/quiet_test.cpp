/*
 * Covers how a silent agent terminal is judged. One test feeds raw terminal output to
 * question_on_screen and expects the short name of a question it knows, or nothing for any other
 * screen. The other walks a single PaneOutput through printing, silence and printing again, and
 * checks that look_for_quiet reports each change once. It passes its own times instead of
 * sleeping, and since look_for_quiet remembers in that PaneOutput what it has told, the calls must
 * stay in their order.
 */
#include "host/sessions/agent_questions.hpp"
#include "host/sessions/quiet_watch.hpp"

#include <gtest/gtest.h>

namespace varnok::host {
namespace {

struct ScreenCase {
    const char* what;
    std::string output;
    // Stays empty for a screen that must match no known question.
    std::string question;
};

// The agents' screens as their terminals receive them: words set apart by cursor moves, colours and line ends.
const ScreenCase screens[] = {
    {"Claude Code's trust question",
     "Accessing workspace:\r\n\x1b[1CQuick\x1b[1Csafety\x1b[1Ccheck\r\n\x1b[36m\xe2\x9d\xaf\x1b[1CNo,\x1b[1Cexit\x1b[39m\r\n"
     "\x1b[2CYes,\x1b[1CI\x1b[1Ctrust\x1b[1Cthis\x1b[1Cfolder\r\n",
     "trust"},
    {"Codex's sign-in menu", "\x1b[1m> 1. Sign in with ChatGPT\x1b[0m\r\n  2. Sign in with Device Code\r\n", "sign-in"},
    {"Claude Code's auto-mode offer",
     "\x1b[1mMake\x1b[1Cauto\x1b[1Cmode\x1b[1Cyour\x1b[1Cdefault\x1b[1Cpermission\x1b[1Cmode?\x1b[22m\r\n", "auto-mode"},
    {"an agent at its prompt", "\x1b[2K\xe2\x9d\xaf \r\n\x1b[2m? for shortcuts\x1b[22m", ""},
    {"a question no one named", "Pick a colour:\r\n 1. red\r\n 2. blue\r\n", ""},
    {"a question long scrolled away",
     "Yes, I trust this folder\r\n" + std::string(9000, 'x') + "\r\nthe notes are committed.\r\n", ""},
};

TEST(AgentQuestions, NamesTheKnownQuestionOnTheScreen) {
    for (const auto& screen : screens) {
        EXPECT_EQ(question_on_screen(screen.output), screen.question) << screen.what;
    }
}

using Clock = std::chrono::steady_clock;

TEST(QuietWatch, ToldOnceWhenQuietAndOnceWhenItPrintsAgain) {
    PaneOutput output;
    const auto start = Clock::now();
    // The flag printed is still unset here, so even an hour of silence is no news.
    EXPECT_EQ(look_for_quiet(output, start + std::chrono::hours(1)).change, QuietNews::none)
        << "a terminal that never printed is starting, not quiet";

    output.printed = true;
    output.printed_at = start;
    output.buffer.append("Sign in with ChatGPT\r\n");
    auto early = look_for_quiet(output, start + quiet_after / 2);
    EXPECT_EQ(early.change, QuietNews::none);
    // The next look is counted from the last output, not from the time of asking: asked at half of
    // quiet_after, it still names start + quiet_after.
    EXPECT_EQ(early.look_again, start + quiet_after);

    auto quiet = look_for_quiet(output, start + quiet_after);
    EXPECT_EQ(quiet.change, QuietNews::fell_quiet);
    EXPECT_EQ(quiet.question, "sign-in");
    auto again = look_for_quiet(output, start + 2 * quiet_after);
    EXPECT_EQ(again.change, QuietNews::none) << "a quiet is told once";
    EXPECT_FALSE(again.look_again) << "a told quiet waits for output, not for time";

    // Only the print time moves; the buffer keeps its text. A print time later than the told quiet
    // is enough to count as speaking.
    output.printed_at = start + 3 * quiet_after;
    auto spoke = look_for_quiet(output, start + 3 * quiet_after);
    EXPECT_EQ(spoke.change, QuietNews::spoke);
    EXPECT_EQ(spoke.look_again, start + 4 * quiet_after);
    // Speaking arms the watch again, so the same silence after it, from 3 to 4 times quiet_after,
    // is told anew.
    EXPECT_EQ(look_for_quiet(output, start + 4 * quiet_after).change, QuietNews::fell_quiet);
}

}  // namespace
}  // namespace varnok::host
