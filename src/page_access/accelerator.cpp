/*
 * Translates a written key combination into two other notations. Both public functions go through
 * read_combination, which parses the text once into modifiers in "<...>" form and an X11 key name,
 * so they accept and refuse the same input. x11_accelerator joins those two parts as they are,
 * while portal_trigger renames the modifiers and puts them in a fixed order.
 */
#include "page_access/accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace varnok::page_access {
namespace {

// Keys are in lower case because callers lower the text before looking it up. Several spellings
// share one value, which lets read_combination spot repeats.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> modifiers = {{
    {"commandorcontrol", "<Ctrl>"}, {"cmdorctrl", "<Ctrl>"}, {"command", "<Ctrl>"}, {"cmd", "<Ctrl>"},
    {"control", "<Ctrl>"}, {"ctrl", "<Ctrl>"}, {"alt", "<Alt>"}, {"option", "<Alt>"}, {"shift", "<Shift>"},
    {"super", "<Super>"}, {"meta", "<Super>"},
}};

// The grabber's modifiers as desktop portals name them in a trigger, in the order written there.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> portal_modifiers = {{
    {"<Ctrl>", "CTRL"}, {"<Alt>", "ALT"}, {"<Shift>", "SHIFT"}, {"<Super>", "LOGO"},
}};

// Named keys and their X11 key names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> named_keys = {{
    {"space", "space"}, {"enter", "Return"}, {"return", "Return"}, {"tab", "Tab"}, {"escape", "Escape"},
    {"esc", "Escape"}, {"backspace", "BackSpace"}, {"delete", "Delete"}, {"insert", "Insert"}, {"home", "Home"},
    {"end", "End"}, {"pageup", "Page_Up"}, {"pagedown", "Page_Down"}, {"up", "Up"}, {"down", "Down"},
    {"left", "Left"}, {"right", "Right"}, {"plus", "plus"}, {"minus", "minus"}, {"comma", "comma"},
}};

std::string lower(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    return lowered;
}

// An empty result means not found, so no table may map a name to an empty value.
template <size_t N>
std::string_view lookup(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                        std::string_view name) {
    for (const auto& [from, to] : table) {
        if (from == name) return to;
    }
    return {};
}

// Expects lowered text. The length limit keeps the number to two digits, so stoi cannot overflow;
// "f12" passes, "f25" does not.
bool is_function_key(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return false;
    const std::string digits(name.substr(1));
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
    const int number = std::stoi(digits);
    return number >= 1 && number <= 24;
}

// Single letters and digits are tried first, so "f" alone is the letter and "f5" a function key.
// Letters come out in upper case: "n" gives "N".
Result<std::string> key_name(std::string_view part) {
    const std::string name = lower(part);
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    }
    if (is_function_key(name)) return "F" + name.substr(1);
    if (auto named = lookup(named_keys, name); !named.empty()) return std::string(named);
    return fail("unsupported key in accelerator: " + std::string(part));
}

// The modifiers in the grabber's form, each once, and the key's X11 name.
struct Combination {
    std::string modifiers;
    std::string key;
};

// Each part followed by "+" must be a modifier and the last part must be the key. So "A+B" fails
// on "A" as a modifier, and "Ctrl" alone fails as a key. Blanks are not trimmed.
Result<Combination> read_combination(std::string_view accelerator) {
    Combination combination;
    std::string_view rest = accelerator;
    while (true) {
        const size_t plus = rest.find('+');
        const std::string_view part = rest.substr(0, plus);
        // Catches empty text, a leading or doubled "+" and a trailing one. The plus key therefore
        // has to be written "plus", as in "Ctrl+plus".
        if (part.empty()) return fail("invalid accelerator: " + std::string(accelerator));
        if (plus == std::string_view::npos) {
            auto key = key_name(part);
            if (!key) return key.failure();
            combination.key = *key;
            return combination;
        }
        auto modifier = lookup(modifiers, lower(part));
        if (modifier.empty()) return fail("unsupported modifier in accelerator: " + std::string(part));
        // No modifier's text occurs inside another's, so a plain search is enough: "Cmd+Ctrl+N"
        // gives "<Ctrl>" once.
        if (combination.modifiers.find(modifier) == std::string::npos) combination.modifiers += modifier;
        rest = rest.substr(plus + 1);
    }
}

}  // namespace

Result<std::string> x11_accelerator(std::string_view accelerator) {
    auto combination = read_combination(accelerator);
    if (!combination) return combination.failure();
    return combination->modifiers + combination->key;
}

Result<std::string> portal_trigger(std::string_view accelerator) {
    auto combination = read_combination(accelerator);
    if (!combination) return combination.failure();
    std::string trigger;
    // Walking the table rather than the input fixes the order: "Shift+Ctrl+N" gives
    // "CTRL+SHIFT+n", where x11_accelerator gives "<Shift><Ctrl>N".
    for (const auto& [modifier, name] : portal_modifiers) {
        if (combination->modifiers.find(modifier) != std::string::npos) trigger += std::string(name) + "+";
    }
    // A letter's key is named by its unshifted symbol.
    return trigger + (combination->key.size() == 1 ? lower(combination->key) : combination->key);
}

}  // namespace varnok::page_access
