/*
 * Decides whether the kept copy of a page's HTML may be shown, and splices it into the page.
 * shown_last_screen gives the copy only if its project is still the active one, its board file is
 * unchanged, it was unzoomed and its markup passes is_inert_markup. with_last_screen checks none
 * of this, so its html should come from there.
 */
#include "desktop/last_screen.hpp"

#include "base/json.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/state_layout.hpp"
#include "page_access/shared_file.hpp"
#include "platform/files_beneath.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace varnok::shell::desktop {
namespace {

constexpr std::size_t html_limit = 1 << 20;
// The HTML as a JSON string, escapes and all, beside the other fields.
constexpr std::size_t file_limit = 6 * html_limit + 4096;
constexpr std::size_t small_file_limit = 1 << 20;
constexpr std::size_t board_limit = 64 << 20;
// Searched for byte for byte: a page that writes this element differently gets no copy.
constexpr std::string_view root_element = "<div id=\"root\"></div>";
// Shows the copy once the page's faces have loaded (ui/public/last-screen.js).
constexpr std::string_view shower = "<script src=\"/last-screen.js\"></script>";

constexpr std::array<std::string_view, 10> forbidden_elements = {"script", "style", "link",   "meta",  "base",
                                                                 "iframe", "frame", "object", "embed", "form"};

std::optional<Json> read_json(int root, std::string_view name, std::size_t limit) {
    auto text = platform::read_beneath(root, name, limit);
    if (!text) return std::nullopt;
    // With exceptions off, bad JSON parses to a discarded value, which is no object and so ends as
    // none.
    Json value = Json::parse(*text, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    return value;
}

std::optional<std::string> text_field(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A missing zoom counts as 1; one that is not a number does not.
bool unzoomed(const Json& kept) {
    auto zoom = kept.find("zoom");
    return zoom == kept.end() || (zoom->is_number() && zoom->get<double>() == 1.0);
}

// Whether `project`'s board file holds what the kept screen drew.
bool board_unchanged(int root, const std::string& project, const std::string& version) {
    // The name comes from the kept file and becomes part of a path, so it is checked before the
    // path is built.
    if (!env::check_path_component("project", project)) return false;
    auto board = platform::read_beneath(root, env::board_file(env::project_directory("", project)), board_limit);
    return board && page_access::version_of(*board) == version;
}

// Keeps longer names apart: "<link>" matches link, but in "<linker>" the next character is "e", so
// it does not.
bool is_tag_name_end(char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != ':'; }

std::string lower(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

}  // namespace

bool is_inert_markup(std::string_view html) {
    const std::string text = lower(html);
    for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
        std::size_t name = open + 1;
        // Closing tags are held to the same list as opening ones.
        if (name < text.size() && text[name] == '/') ++name;
        for (auto element : forbidden_elements) {
            const std::size_t end = name + element.size();
            // A name cut off by the end of the text counts as a match too. A "<" as the last
            // character leaves nothing to compare and matches none.
            if (text.compare(name, element.size(), element) == 0 && (end == text.size() || is_tag_name_end(text[end]))) {
                return false;
            }
        }
    }
    return true;
}

std::optional<std::string> shown_last_screen(const std::string& root) {
    auto folder = platform::open_folder(root);
    if (!folder) return std::nullopt;
    auto kept = read_json(folder->get(), env::last_screen_file(""), file_limit);
    auto active = read_json(folder->get(), env::active_file(""), small_file_limit);
    if (!kept || !active || !unzoomed(*kept)) return std::nullopt;
    auto project = text_field(*kept, "project");
    auto board = text_field(*kept, "board");
    auto html = text_field(*kept, "html");
    if (!project || !board || !html || html->size() > html_limit) return std::nullopt;
    // An active file without the field gives none, which differs from any project, so the copy is
    // not shown.
    if (text_field(*active, "activeProjectId") != project) return std::nullopt;
    // The board, by far the largest file allowed here, is read only after the cheaper checks have
    // passed.
    if (!board_unchanged(folder->get(), *project, *board) || !is_inert_markup(*html)) return std::nullopt;
    return html;
}

std::string with_last_screen(std::string_view page, std::string_view html) {
    const std::size_t at = page.find(root_element);
    if (at == std::string_view::npos) return std::string(page);
    // The copy goes in beside the root element, not inside it, and the script follows the copy it
    // shows.
    const std::size_t after = at + root_element.size();
    std::string shown;
    // The fixed markup adds 92 bytes, so 128 spare ones avoid a second allocation.
    shown.reserve(page.size() + html.size() + 128);
    shown.append(page.substr(0, after));
    shown.append("<div id=\"last-screen\" inert aria-hidden=\"true\">");
    shown.append(html);
    shown.append("</div>");
    shown.append(shower);
    shown.append(page.substr(after));
    return shown;
}

}  // namespace varnok::shell::desktop
