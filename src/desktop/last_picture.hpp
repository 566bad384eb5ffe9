#pragma once
// The main window's last picture: what the window showed when its page kept its
// last screen (last-screen.png, beside last-screen.json). The next start shows
// it over the window from the window's first frame, before the page's web
// process is even running, until the page has drawn its own content.
// A picture is shown only with the copy it was taken with (the copy's digest is
// written in the image), so only while that copy may be shown (last_screen.hpp).

#include "base/json.hpp"

#include <cstdint>
#include <optional>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _WebKitWebView WebKitWebView;

namespace varnok::shell::desktop {

// A box of the page painted over in its picture, in the page's pixels: the card
// pane when it shows a card, which a start does not show.
struct BlankedBox {
    int x;
    int y;
    int width;
    int height;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// The box a page asks to be left out of its picture: {"x", "y", "width",
// "height"} in its pixels and "colour" [red, green, blue]; none when it is not
// such a box.
std::optional<BlankedBox> blanked_box(const Json& value);

// Takes a picture of what `view` shows, `blank` painted over, and keeps it
// with the copy kept in `root` when the picture is taken. Asynchronous.
void keep_picture_of(WebKitWebView* view, const std::string& root, std::optional<BlankedBox> blank);

// Keeps `picture` as the picture of the copy now kept in `root`; false when no
// copy may be shown or the file could not be written.
bool keep_last_picture(const std::string& root, GdkPixbuf* picture);

// A size in device pixels.
struct ScreenSize {
    int width;
    int height;
};

// The largest of the display's monitors: no window's picture is larger.
ScreenSize largest_monitor();

// The kept picture while the copy it was taken with may be shown; null
// otherwise (none, another copy's, unreadable, not a whole PNG, larger than
// `screen`). The caller owns it.
GdkPixbuf* shown_last_picture(const std::string& root, ScreenSize screen);

}  // namespace varnok::shell::desktop
