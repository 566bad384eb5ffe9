/*
 * Registers two page commands that hand work to the desktop: one opens an address, the other shows
 * the folders of given paths. Both check their arguments first and answer a failure text, or JSON
 * null on success.
 */
#include "desktop/opener_facility.hpp"

#include "context/permission_table.hpp"
#include "core/command_table.hpp"
#include "desktop/opener.hpp"
#include "page_access/fs_scope.hpp"

#include <glib.h>
#include <sys/stat.h>

namespace varnok::shell::desktop {
namespace {

bool in_opener_scope(const std::string& url) {
    // Copied from the permission table on the first call and kept for the life of the process.
    static const std::vector<std::string> scope = context::permission_table().opener_scope;
    for (const auto& pattern : scope) {
        // Every pattern is a prefix followed by "*".
        if (pattern.ends_with('*') && url.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1))) {
            return true;
        }
    }
    return false;
}

Result<Json> open_url(core::CommandCall& call) {
    auto url = call.args.string("url");
    if (call.args.failed()) return call.args.failure();
    if (!in_opener_scope(url)) return fail("Not allowed to open url " + url);
    open_with_default_application(url);
    return Json(nullptr);
}

// Opens the folder that holds the item.
Result<Json> reveal_item_in_dir(core::CommandCall& call) {
    auto paths = call.args.strings("paths");
    if (call.args.failed()) return call.args.failure();
    // Paths are taken in order, and the first failure ends the call; folders shown before it stay
    // open.
    for (const auto& path : paths) {
        auto normalized = page_access::normalize_absolute_path(path);
        struct stat status;
        if (!normalized || stat(normalized->c_str(), &status) != 0) return fail("no such file: " + path);
        // A directory is shown itself, a file through its parent: "/home/a/b.txt" gives "/home/a".
        // For "/b.txt" the cut leaves an empty string, which becomes "/" below.
        const std::string folder = S_ISDIR(status.st_mode) ? *normalized : normalized->substr(0, normalized->rfind('/'));
        gchar* uri = g_filename_to_uri(folder.empty() ? "/" : folder.c_str(), nullptr, nullptr);
        if (!uri) return fail("no such file: " + path);
        const bool shown = show_folder(uri);
        g_free(uri);
        if (!shown) return fail("No program is set up to show folders, so " + folder + " was not shown.");
    }
    return Json(nullptr);
}

}  // namespace

void register_opener_facility(core::CommandTable& facilities) {
    facilities.add("plugin:opener|open_url", core::Runs::sync, open_url);
    facilities.add("plugin:opener|reveal_item_in_dir", core::Runs::sync, reveal_item_in_dir);
}

}  // namespace varnok::shell::desktop
