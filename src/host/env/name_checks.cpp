/*
 * Tests names character by character against written-out ASCII ranges, so the locale plays no
 * part, and puts the refused name into the failure's text.
 */
#include "host/env/name_checks.hpp"

namespace varnok::env {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The ".." search looks inside the name as well, so "a..b" is refused along with "..", while "a.b"
// passes.
bool is_safe_component(std::string_view value) {
    if (value.empty() || value.front() == '-') return false;
    if (value.find("..") != std::string_view::npos) return false;
    for (char c : value) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '.' && c != '_') return false;
    }
    return true;
}

}  // namespace

Result<std::string> check_path_component(std::string_view label, std::string_view value) {
    if (is_safe_component(value)) return std::string(value);
    std::string text = "not a ";
    text += label;
    text += ": ";
    text += value;
    return fail(std::move(text));
}

Result<void> check_env_name(std::string_view name) {
    bool valid = !name.empty() && (is_ascii_letter(name.front()) || name.front() == '_');
    // Starts at 1 because the first character has had its own, stricter test: "_1" passes and "1_"
    // does not. The loop stops at the first bad character.
    for (size_t i = 1; valid && i < name.size(); ++i) {
        valid = is_ascii_letter(name[i]) || is_ascii_digit(name[i]) || name[i] == '_';
    }
    if (valid) return {};
    return fail("not an environment variable name: " + std::string(name));
}

}  // namespace varnok::env
