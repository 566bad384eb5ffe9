#pragma once
// The questions the agents put to the person in their terminal before or
// during a turn, which no hook reports: recognised by their words on the
// screen the agent left when it fell quiet.

#include <string>
#include <string_view>

namespace varnok::host {

// The screen's words: every escape sequence a space (the agents move the
// cursor between words), blanks collapsed, ASCII letters in lower case.
std::string screen_words(std::string_view output);

// "trust" (Claude Code asks to trust the folder), "sign-in" (Codex offers
// its ways to sign in), "auto-mode" (Claude Code offers auto mode as the
// default), or "" when the output's end holds none of them.
std::string question_on_screen(std::string_view output);

}  // namespace varnok::host
