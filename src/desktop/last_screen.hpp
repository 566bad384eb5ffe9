#pragma once
// The main window's last screen: the page keeps a copy of what it drew in the
// state root (last-screen.json: the project, the version of its board file it
// drew, the zoom, the HTML), and the next start shows that copy in the main
// page, over the page's own root, until the page has drawn its board itself.
// The copy is shown only while it is still true: the same project is the one
// to open, its board file is the one drawn, and nothing in it could run or
// load anything (the file lies where an agent running as the person could
// write it; the page's content security policy stands behind this check).

#include <optional>
#include <string>
#include <string_view>

namespace varnok::shell::desktop {

// The kept HTML when it may be shown now; nothing otherwise (no file, an
// unreadable or stale one, a zoomed window, a forbidden element).
std::optional<std::string> shown_last_screen(const std::string& root);

// The main page with the last screen put right after its root element, with
// the script that shows it once the page's faces have loaded; the page
// unchanged when it has no root element.
std::string with_last_screen(std::string_view page, std::string_view html);

// Whether the HTML holds no element that runs, styles from elsewhere, loads,
// navigates or submits (script, style, link, meta, base, frames, objects,
// forms).
bool is_inert_markup(std::string_view html);

}  // namespace varnok::shell::desktop
