#pragma once
// A picture over a window's web view until the view has drawn its own content:
// the main window's last picture at a start (last_picture.hpp). Input passes
// through to the view. A view not given the picture's size is uncovered at
// once, as the picture would not line up with what it stands for.

#include <string>

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GtkWidget GtkWidget;

namespace varnok::shell::desktop {

// An overlay holding `view` under `picture` (referenced), to put in the window
// labelled `label`, which the log names once the picture is drawn.
GtkWidget* covered_view(GtkWidget* view, GdkPixbuf* picture, const std::string& label);

// Takes the picture off; nothing when it is already off or `overlay` holds none.
void uncover_view(GtkWidget* overlay);

}  // namespace varnok::shell::desktop
