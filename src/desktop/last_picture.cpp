#include "desktop/last_picture.hpp"

#include "desktop/last_screen.hpp"
#include "host/env/state_layout.hpp"
#include "platform/files_beneath.hpp"
#include "platform/freed_memory.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace varnok::shell::desktop {
namespace {

// The PNG text chunk naming the copy a picture was taken with.
constexpr const char* copy_key = "tEXt::varnok-copy";
// A window's picture is a few hundred kilobytes; the file lies where an agent could write it.
constexpr std::size_t picture_file_limit = 32 << 20;
constexpr std::uint32_t largest_picture_side = 16384;

std::string digest_of(const std::string& text) {
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.data(), static_cast<gssize>(text.size()));
    std::string kept(digest);
    g_free(digest);
    return kept;
}

// The digest of the copy that may be shown now, if any.
std::optional<std::string> shown_copy_digest(const std::string& root) {
    auto html = shown_last_screen(root);
    if (!html) return std::nullopt;
    return digest_of(*html);
}

// A whole PNG of at most `screen`'s size: its signature, the IHDR chunk's width and height, and the
// IEND chunk last (the decoder makes a picture of a cut-off file, its lost rows blank). A few
// kilobytes of PNG can claim a picture of a gigabyte.
bool is_whole_png_within(const std::string& bytes, ScreenSize screen) {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 24 || bytes.compare(0, 8, reinterpret_cast<const char*>(signature), 8) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0 || bytes.compare(bytes.size() - 8, 4, "IEND") != 0) {
        return false;
    }
    auto number_at = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    const std::uint32_t width = number_at(16), height = number_at(20);
    return width > 0 && height > 0 && width <= static_cast<std::uint32_t>(screen.width) &&
           height <= static_cast<std::uint32_t>(screen.height);
}

// Only the PNG decoder reads the file.
GdkPixbuf* decoded_png(const std::string& bytes, ScreenSize screen) {
    if (!is_whole_png_within(bytes, screen)) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* picture = nullptr;
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    if (gdk_pixbuf_loader_close(loader, nullptr) && read) picture = gdk_pixbuf_loader_get_pixbuf(loader);
    if (picture) g_object_ref(picture);
    g_object_unref(loader);
    return picture;
}

// Paints `box` (in the page's pixels, `scale` device pixels each) over the picture, inside its bounds.
void paint_over(GdkPixbuf* picture, const BlankedBox& box, int scale) {
    const int x = std::min(box.x * scale, gdk_pixbuf_get_width(picture));
    const int y = std::min(box.y * scale, gdk_pixbuf_get_height(picture));
    const int width = std::min(box.width * scale, gdk_pixbuf_get_width(picture) - x);
    const int height = std::min(box.height * scale, gdk_pixbuf_get_height(picture) - y);
    if (width <= 0 || height <= 0) return;
    GdkPixbuf* part = gdk_pixbuf_new_subpixbuf(picture, x, y, width, height);
    gdk_pixbuf_fill(part, (guint32{box.red} << 24) | (guint32{box.green} << 16) | (guint32{box.blue} << 8) | 0xff);
    g_object_unref(part);
}

// Encoding the picture and writing it (with a sync to the disk) take tens of milliseconds: not on the
// window's loop. The picture is not changed once taken, so a worker may read it.
void keep_in_background(std::string root, GdkPixbuf* picture) {
    struct Keeping {
        std::string root;
        GdkPixbuf* picture;
    };
    // Back on the loop once the worker is done with the picture and its encoding.
    auto kept = [](GObject*, GAsyncResult*, gpointer) { platform::return_freed_memory(); };
    GTask* task = g_task_new(nullptr, nullptr, kept, nullptr);
    g_task_set_task_data(task, new Keeping{std::move(root), picture}, [](gpointer data) {
        auto* keeping = static_cast<Keeping*>(data);
        g_clear_object(&keeping->picture);
        delete keeping;
    });
    g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
        auto* keeping = static_cast<Keeping*>(data);
        // A cache: a picture not kept (no copy to show with it, a failed write) is no one's concern.
        keep_last_picture(keeping->root, keeping->picture);
        g_clear_object(&keeping->picture);
        g_task_return_boolean(task, TRUE);
    });
    g_object_unref(task);
}

struct PictureRequest {
    std::string root;
    std::optional<BlankedBox> blank;
};

void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PictureRequest> request(static_cast<PictureRequest*>(data));
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
    g_object_unref(view);
    if (!surface) {
        std::fprintf(stderr, "varnok: no picture of the window: %s\n", error ? error->message : "no snapshot");
        g_clear_error(&error);
        return;
    }
    // The snapshot is in device pixels, and its memory the web view's own: the picture is a copy.
    double scale = 1;
    cairo_surface_get_device_scale(surface, &scale, nullptr);
    cairo_surface_set_device_scale(surface, 1, 1);
    GdkPixbuf* picture = gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                                     cairo_image_surface_get_height(surface));
    cairo_surface_destroy(surface);
    if (!picture) return;
    if (request->blank) paint_over(picture, *request->blank, static_cast<int>(scale));
    keep_in_background(std::move(request->root), picture);
}

std::optional<int> whole_number(const Json& value, const char* key, int least) {
    auto found = value.find(key);
    if (found == value.end() || !found->is_number()) return std::nullopt;
    const double number = found->get<double>();
    if (!(number >= least && number <= static_cast<double>(largest_picture_side))) return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace

std::optional<BlankedBox> blanked_box(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto x = whole_number(value, "x", 0), y = whole_number(value, "y", 0);
    auto width = whole_number(value, "width", 1), height = whole_number(value, "height", 1);
    auto colour = value.find("colour");
    if (!x || !y || !width || !height || colour == value.end() || !colour->is_array() || colour->size() != 3) {
        return std::nullopt;
    }
    std::uint8_t channels[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const Json& channel = (*colour)[i];
        if (!channel.is_number_integer() || channel.get<int>() < 0 || channel.get<int>() > 255) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(channel.get<int>());
    }
    return BlankedBox{*x, *y, *width, *height, channels[0], channels[1], channels[2]};
}

void keep_picture_of(WebKitWebView* view, const std::string& root, std::optional<BlankedBox> blank) {
    webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 on_snapshot, new PictureRequest{root, blank});
    g_object_ref(view);
}

bool keep_last_picture(const std::string& root, GdkPixbuf* picture) {
    auto copy = shown_copy_digest(root);
    if (!copy) return false;
    gchar* bytes = nullptr;
    gsize length = 0;
    // The fastest compression: a window's flat colours pack well at any level.
    if (!gdk_pixbuf_save_to_buffer(picture, &bytes, &length, "png", nullptr, copy_key, copy->c_str(), "compression",
                                   "1", nullptr)) {
        return false;
    }
    auto folder = platform::open_folder(root);
    const bool kept = folder && platform::replace_beneath(folder->get(), env::last_picture_file(""),
                                                          std::string_view(bytes, length), 0600);
    g_free(bytes);
    return kept;
}

ScreenSize largest_monitor() {
    ScreenSize largest{0, 0};
    GdkDisplay* display = gdk_display_get_default();
    for (int index = 0; display && index < gdk_display_get_n_monitors(display); ++index) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, index);
        GdkRectangle place;
        gdk_monitor_get_geometry(monitor, &place);
        const int scale = gdk_monitor_get_scale_factor(monitor);
        largest.width = std::max(largest.width, place.width * scale);
        largest.height = std::max(largest.height, place.height * scale);
    }
    return largest;
}

GdkPixbuf* shown_last_picture(const std::string& root, ScreenSize screen) {
    // The picture first: without one, the copy and its board file are not read on the start's path.
    auto folder = platform::open_folder(root);
    if (!folder) return nullptr;
    auto bytes = platform::read_beneath(folder->get(), env::last_picture_file(""), picture_file_limit);
    if (!bytes) return nullptr;
    auto copy = shown_copy_digest(root);
    if (!copy) return nullptr;
    GdkPixbuf* picture = decoded_png(*bytes, screen);
    if (!picture) return nullptr;
    const char* taken_with = gdk_pixbuf_get_option(picture, copy_key);
    if (taken_with && *copy == taken_with) return picture;
    g_object_unref(picture);
    return nullptr;
}

}  // namespace varnok::shell::desktop
