/*
 * Checks the picture of the window that is kept as `last-screen.png` in the state root beside
 * `last-screen.json`, the copy of the screen's HTML. A picture is kept only while there is a copy
 * to show, and shown only while that copy and its board still match and the picture fits the
 * screen. The fixture sets up a matching board and copy; the tests then change one part and look
 * again. The last test covers reading a blanked box from JSON.
 */
#include "desktop/last_picture.hpp"

#include "base/json.hpp"
#include "page_access/shared_file.hpp"
#include "active_project.hpp"
#include "support/temp_dir.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace varnok::shell::desktop {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Written as the board file and also hashed into the kept copy's version, so the two agree until a
// test changes one of them.
constexpr const char* pictured_board = R"({"version":2,"tasks":[{"id":"c1","title":"Ship it"}]})";

using Picture = std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>;

// A new pixbuf's memory is uninitialised, so it is filled to give the same pixels each time.
Picture window_picture(int width, int height) {
    Picture picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height), g_object_unref);
    gdk_pixbuf_fill(picture.get(), 0x0a1929ff);
    return picture;
}

// The buffer belongs to the caller and is released with g_free after copying. The copy goes by
// length, because PNG data contains zero bytes.
std::string png_bytes(GdkPixbuf* picture) {
    gchar* bytes = nullptr;
    gsize length = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(picture, &bytes, &length, "png", nullptr, nullptr));
    std::string kept(bytes, length);
    g_free(bytes);
    return kept;
}

// A state root whose active project "alpha" has a kept copy of its screen that may be shown.
class KeptPicture : public ::testing::Test {
protected:
    void SetUp() override {
        make_active_project(root, pictured_board);
        keep_copy("<div data-card=\"c1\">Ship it</div>");
    }

    // Replaces the whole copy but always names the version of `pictured_board`, so a board file
    // written differently no longer matches it.
    void keep_copy(const std::string& html) {
        Json kept{{"project", "alpha"}, {"board", page_access::version_of(pictured_board)}, {"zoom", 1}, {"html", html}};
        write_file(root / "last-screen.json", kept.dump());
    }

    // The returned picture is owned here; a refusal is null, which makes the Picture test as
    // false.
    Picture shown(ScreenSize screen = {1920, 1080}) { return Picture(shown_last_picture(root.path(), screen), g_object_unref); }

    TempDir root;
};

TEST_F(KeptPicture, IsShownWithTheCopyItWasTakenWithAndKeptForThePersonAlone) {
    ASSERT_TRUE(keep_last_picture(root.path(), window_picture(64, 48).get()));
    auto picture = shown();
    ASSERT_TRUE(picture);
    EXPECT_EQ(gdk_pixbuf_get_width(picture.get()), 64);
    EXPECT_EQ(gdk_pixbuf_get_height(picture.get()), 48);
    struct stat file {};
    ASSERT_EQ(stat((root / "last-screen.png").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
}

// The match rests on the copy's content, not on when it was written: the same HTML kept again
// brings the picture back. A changed board hides it although the copy is untouched.
TEST_F(KeptPicture, IsNotShownOnceItsCopyIsNotTheOneToShow) {
    ASSERT_TRUE(keep_last_picture(root.path(), window_picture(64, 48).get()));
    keep_copy("<div data-card=\"c1\">Ship it today</div>");
    EXPECT_FALSE(shown()) << "a later copy";
    keep_copy("<div data-card=\"c1\">Ship it</div>");
    EXPECT_TRUE(shown()) << "the copy it was taken with, kept again";
    write_file(root / "projects/alpha/board.json", R"({"version":2,"tasks":[]})");
    EXPECT_FALSE(shown()) << "the board changed since";
}

// The copy belongs to "alpha" while "beta" is active, so there is none to show, and keeping must
// fail without leaving a file.
TEST_F(KeptPicture, IsNotKeptWithoutACopyToShow) {
    write_file(root / "active.json", R"({"activeProjectId":"beta"})");
    EXPECT_FALSE(keep_last_picture(root.path(), window_picture(64, 48).get()));
    EXPECT_FALSE(shown());
    EXPECT_NE(access((root / "last-screen.png").c_str(), F_OK), 0);
}

TEST_F(KeptPicture, IsNotShownWhenTheFileIsNotAPictureOfThisCopy) {
    // Kept the normal way, so these bytes are a valid picture of this copy and the damaged
    // variants below start from them.
    const std::string kept_png = [&] {
        EXPECT_TRUE(keep_last_picture(root.path(), window_picture(64, 48).get()));
        return read_file(root / "last-screen.png");
    }();
    std::string huge = kept_png;
    // A PNG's width is four big-endian bytes from offset 16. Byte 18 turns 64, or 0x00000040, into
    // 0x00007f40, which is 32576.
    huge[18] = '\x7f';  // the header's width, over 32,000 pixels
    const std::pair<const char*, std::string> cases[] = {
        {"no file", ""},
        {"not a PNG", "GIF89a and then some"},
        {"a PNG naming no copy", png_bytes(window_picture(64, 48).get())},
        {"a cut-off PNG", kept_png.substr(0, kept_png.size() / 2)},
        {"a header past any screen's size", huge},
    };
    for (const auto& [what, bytes] : cases) {
        // Empty bytes stand for the missing file, so the one left by the step before is removed.
        if (bytes.empty()) {
            unlink((root / "last-screen.png").c_str());
        } else {
            write_file(root / "last-screen.png", bytes);
        }
        EXPECT_FALSE(shown()) << what;
    }
    // The good file is put back, so the refusals that follow come from the screen's size alone. A
    // picture exactly as large as the screen is still shown.
    write_file(root / "last-screen.png", kept_png);
    EXPECT_FALSE(shown({64, 47})) << "a picture taller than the screen";
    EXPECT_FALSE(shown({63, 48})) << "a picture wider than the screen";
    EXPECT_TRUE(shown({64, 48})) << "a picture of the whole screen";
}

// Fractions are cut off, so a y of 44.5 reads as 44. The colour needs three channels of at most
// 255, in the order red, green, blue.
TEST(BlankedBox, IsReadOnlyFromABoxInThePageWithAColour) {
    const Json box = {{"x", 800}, {"y", 44.5}, {"width", 480}, {"height", 700}, {"colour", {19, 47, 76}}};
    auto read = blanked_box(box);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->x, 800);
    EXPECT_EQ(read->y, 44);
    EXPECT_EQ(read->width, 480);
    EXPECT_EQ(read->height, 700);
    EXPECT_EQ(read->blue, 76);
    // Apart from the first, each row spoils one part of an otherwise usable box, so a single fault
    // is enough for a refusal.
    const std::pair<const char*, Json> refused[] = {
        {"no box", nullptr},
        {"a missing side", {{"x", 800}, {"y", 44}, {"width", 480}, {"colour", {19, 47, 76}}}},
        {"a place left of the page", {{"x", -1}, {"y", 44}, {"width", 480}, {"height", 700}, {"colour", {19, 47, 76}}}},
        {"an empty box", {{"x", 800}, {"y", 44}, {"width", 0}, {"height", 700}, {"colour", {19, 47, 76}}}},
        {"a box past any screen", {{"x", 800}, {"y", 44}, {"width", 1e9}, {"height", 700}, {"colour", {19, 47, 76}}}},
        {"a side that is text", {{"x", "800"}, {"y", 44}, {"width", 480}, {"height", 700}, {"colour", {19, 47, 76}}}},
        {"a channel past 255", {{"x", 800}, {"y", 44}, {"width", 480}, {"height", 700}, {"colour", {19, 47, 256}}}},
        {"two channels", {{"x", 800}, {"y", 44}, {"width", 480}, {"height", 700}, {"colour", {19, 47}}}},
        {"no colour", {{"x", 800}, {"y", 44}, {"width", 480}, {"height", 700}}},
    };
    for (const auto& [what, value] : refused) EXPECT_FALSE(blanked_box(value)) << what;
}

}  // namespace
}  // namespace varnok::shell::desktop
