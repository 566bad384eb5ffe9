/*
 * Decides whether a string can serve as a git branch name and words the refusal when it cannot.
 * is_branch_name applies git's naming rules, first to the whole name and then to each part between
 * slashes. check_branch adds a stricter test for characters a reader could not see, and check_base
 * first gives a blank base its own message.
 */
#include "mcp/git/branch_name.hpp"

#include "mcp/text/unicode_text.hpp"

namespace varnok::mcp {
namespace {

// Works on bytes. The unsigned type keeps UTF-8 bytes from 0x80 up from counting as negative and
// so as control characters.
bool is_forbidden_character(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return true;
    switch (c) {
        case ' ': case '~': case '^': case ':': case '?': case '*': case '[': case '\\': return true;
        default: return false;
    }
}

bool is_good_component(std::string_view component) {
    constexpr std::string_view lock_suffix = ".lock";
    // The empty test comes first because front() on an empty view is undefined.
    if (component.empty() || component.front() == '.') return false;
    return !(component.size() >= lock_suffix.size() &&
             component.substr(component.size() - lock_suffix.size()) == lock_suffix);
}

}  // namespace

bool is_branch_name(std::string_view name) {
    if (name.empty() || name.front() == '-' || name == "HEAD" || name == "@") return false;
    if (name.back() == '.') return false;
    if (name.find("..") != std::string_view::npos || name.find("@{") != std::string_view::npos) return false;
    for (char c : name) {
        if (is_forbidden_character(static_cast<unsigned char>(c))) return false;
    }
    // For "feature/x.lock" the loop accepts "feature", then refuses "x.lock" for its suffix.
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string_view component =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!is_good_component(component)) return false;  // an empty one: a leading, trailing or double "/"
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

Result<void> check_branch(std::string_view what, std::string_view value) {
    if (!is_branch_name(value)) {
        return fail(std::string(what) + " is a branch name, and git takes no branch called " + std::string(value) + ".");
    }
    if (holds_blank_or_unseen(value)) {
        return fail(std::string(what) + " is a branch name, and " + std::string(value) +
                    " holds white space or a character that shows nothing, so it could pass for another branch.");
    }
    return {};
}

Result<void> check_base(std::string_view base) {
    // Trimming serves only this test. The untrimmed value goes on, so " main" is refused rather
    // than quietly read as "main".
    if (trim_white_space(base).empty()) {
        return fail("A base is a branch name. Leave it out to say nothing about where the card lands.");
    }
    return check_branch("A base", base);
}

}  // namespace varnok::mcp
