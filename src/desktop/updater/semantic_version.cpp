/*
 * Parses version text strictly and orders two parsed versions by precedence. parse_version works
 * from the end of the text inwards: build metadata is checked and dropped, the pre-release part is
 * split into identifiers, and what remains must be exactly three numbers. is_newer compares those
 * numbers first and turns to the pre-release identifiers only when all three are equal.
 */
#include "desktop/updater/semantic_version.hpp"

#include <charconv>
#include <compare>
#include <tuple>

namespace varnok::shell::desktop {
namespace {

bool is_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A numeric part: digits without a leading zero.
bool read_number(std::string_view text, uint64_t& number) {
    if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
    // A value beyond 64 bits is reported as an error, so 18446744073709551616 is refused and does
    // not wrap to 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and empty text gives one empty part; the
// checks on each part then refuse them. The parts are views into the caller's text and must not
// outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool is_identifier(std::string_view identifier) {
    return !identifier.empty() &&
           identifier.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
               std::string_view::npos;
}

// Numeric pre-release identifiers have no leading zero.
bool is_pre_release_identifier(std::string_view identifier) {
    // "0" and "01a" pass, "01" does not.
    return is_identifier(identifier) && (!is_digits(identifier) || identifier.size() == 1 || identifier[0] != '0');
}

// Numeric identifiers compare as numbers and before alphanumeric ones, which
// compare as text.
std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
    const bool a_number = is_digits(a);
    const bool b_number = is_digits(b);
    if (a_number && b_number) {
        // With no leading zeros the longer number is the larger, so nothing is converted and no
        // length overflows: "9" comes before "10" by size, "10" before "11" by text.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_pre_release(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // A release comes after every pre-release of the same version.
    if (a.empty() || b.empty()) return a.empty() <=> b.empty();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (auto order = compare_identifiers(a[i], b[i]); order != 0) return order;
    }
    // With all shared identifiers equal the longer list comes later: "beta" before "beta.2".
    return a.size() <=> b.size();
}

}  // namespace

Result<SemanticVersion> parse_version(std::string_view text) {
    const auto not_a_version = fail("not a version: " + std::string(text));
    // The plus is looked for before the dash because metadata may hold dashes: "1.2.3+a-b" has no
    // pre-release part.
    std::string_view core = text.substr(0, text.find('+'));
    if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
        for (auto identifier : split(text.substr(plus + 1), '.')) {
            if (!is_identifier(identifier)) return not_a_version;
        }
    }
    SemanticVersion version;
    // Only the first dash separates: "1.0.0-rc-1.2" gives the identifiers "rc-1" and "2". A dash
    // with nothing after it gives one empty identifier and is refused.
    if (const size_t dash = core.find('-'); dash != std::string_view::npos) {
        for (auto identifier : split(core.substr(dash + 1), '.')) {
            if (!is_pre_release_identifier(identifier)) return not_a_version;
            version.pre_release.emplace_back(identifier);
        }
        core = core.substr(0, dash);
    }
    const auto numbers = split(core, '.');
    if (numbers.size() != 3 || !read_number(numbers[0], version.major) || !read_number(numbers[1], version.minor) ||
        !read_number(numbers[2], version.patch)) {
        return not_a_version;
    }
    return version;
}

bool is_newer(const SemanticVersion& offered, const SemanticVersion& running) {
    const auto order = std::tie(offered.major, offered.minor, offered.patch) <=>
                       std::tie(running.major, running.minor, running.patch);
    if (order != 0) return order > 0;
    // Offered 1.2.0 is newer than running 1.2.0-beta, and an equal version is not newer.
    return compare_pre_release(offered.pre_release, running.pre_release) > 0;
}

}  // namespace varnok::shell::desktop
