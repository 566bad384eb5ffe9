/*
 * Recognises a question an agent is showing by searching the end of its terminal output for known
 * phrases. screen_words first reduces the raw bytes to lower-case words with single spaces, so
 * colours, cursor moves and line wraps do not hide a phrase.
 */
#include "host/sessions/agent_questions.hpp"

#include "host/sessions/escape_sequences.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace varnok::host {
namespace {

// How much of the output's end is read: more than a screen of the agents' questions, with their escapes.
constexpr size_t screen_tail = 8192;

// Phrases must be lower case with single spaces, or they cannot match the reduced text. The first
// entry found wins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> questions{{
    {"trust this folder", "trust"},
    {"sign in with chatgpt", "sign-in"},
    {"make auto mode your default", "auto-mode"},
}};

}  // namespace

std::string screen_words(std::string_view output) {
    std::string words;
    auto blank = [&] {
        if (!words.empty() && words.back() != ' ') words.push_back(' ');
    };
    for (size_t at = 0; at < output.size();) {
        const unsigned char c = output[at];
        if (c == 0x1b) {
            const size_t end = escape_sequence_end(output, at);
            // An escape counts as a gap, since a cursor move can stand between words where no
            // space was printed.
            blank();
            // A sequence cut off at the end of the output is dropped with the rest.
            at = end == std::string::npos ? output.size() : end;
        } else if (std::isspace(c) || c < 0x20) {
            blank();
            ++at;
        } else {
            words.push_back(static_cast<char>(std::tolower(c)));
            ++at;
        }
    }
    return words;
}

std::string question_on_screen(std::string_view output) {
    // A phrase anywhere in this tail matches, even if later output follows it.
    if (output.size() > screen_tail) output = output.substr(output.size() - screen_tail);
    const std::string words = screen_words(output);
    for (const auto& [phrase, name] : questions) {
        if (words.find(phrase) != std::string::npos) return std::string(name);
    }
    return {};
}

}  // namespace varnok::host
