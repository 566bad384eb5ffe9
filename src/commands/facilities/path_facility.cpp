/*
 * Answers the pages' path questions almost wholly by text: apart from finding the standard folders
 * and the working directory, the commands only take std::filesystem paths apart and put them
 * together. Normalizing is lexical, so symbolic links are not followed and a result need not
 * exist. Each command reads its arguments first and checks for failure once before it uses them.
 */
#include "commands/facilities/path_facility.hpp"

#include "core/command_table.hpp"
#include "host/env/state_root.hpp"
#include "platform/environment.hpp"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace varnok::shell {
namespace {

namespace fs = std::filesystem;

// The user's folders by the names the pages use.
Result<std::string> standard_folder(const std::string& name) {
    // The home folder is looked up before the name is examined, so without one every request
    // fails, even for "temp".
    auto& environment = platform::Environment::process();
    auto home = env::user_home(environment);
    if (!home) return home.failure();
    // An XDG variable counts only when it holds an absolute path. With XDG_CACHE_HOME set to
    // "cache", the answer is still the home folder plus "/.cache".
    auto xdg = [&](const char* variable, const char* below_home) {
        auto value = environment.non_empty_text(variable);
        return value && value->starts_with('/') ? *value : *home + below_home;
    };
    if (name == "home") return *home;
    if (name == "data") return xdg("XDG_DATA_HOME", "/.local/share");
    if (name == "config") return xdg("XDG_CONFIG_HOME", "/.config");
    if (name == "cache") return xdg("XDG_CACHE_HOME", "/.cache");
    if (name == "temp") return environment.non_empty_text("TMPDIR").value_or("/tmp");
    return fail("unknown path: " + name);
}

Result<Json> resolve_directory(core::CommandCall& call) {
    auto directory = call.args.string("directory");
    auto path = call.args.optional_string("path");
    if (call.args.failed()) return call.args.failure();
    auto folder = standard_folder(directory);
    if (!folder) return folder.failure();
    if (!path || path->empty()) return Json(*folder);
    // An absolute path replaces the folder instead of extending it: "/home/u" with "a/../b" gives
    // "/home/u/b", but with "/etc" it gives "/etc".
    return Json((fs::path(*folder) / *path).lexically_normal().string());
}

Result<Json> join(core::CommandCall& call) {
    auto paths = call.args.strings("paths");
    if (call.args.failed()) return call.args.failure();
    fs::path joined;
    // Each absolute entry discards what came before it, so "a", "/b", "c" give "/b/c". An empty
    // list gives an empty string.
    for (const auto& path : paths) joined /= path;
    return Json(joined.lexically_normal().string());
}

Result<Json> normalize(core::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    // "a/./b/../c" becomes "a/c", and "a/.." becomes "." rather than an empty string.
    return Json(fs::path(path).lexically_normal().string());
}

Result<Json> resolve(core::CommandCall& call) {
    auto paths = call.args.strings("paths");
    if (call.args.failed()) return call.args.failure();
    char cwd[PATH_MAX];
    // Starting from the working directory, or from the root if that can't be read, turns relative
    // entries into an absolute path.
    fs::path resolved = getcwd(cwd, sizeof cwd) ? cwd : "/";
    for (const auto& path : paths) resolved /= path;
    return Json(resolved.lexically_normal().string());
}

Result<Json> dirname(core::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    const fs::path parent = fs::path(path).parent_path();
    // A bare "file.txt" has no parent and fails, while "/" is its own parent and succeeds.
    if (parent.empty()) return fail("Couldn't get the parent directory");
    return Json(parent.string());
}

Result<Json> basename(core::CommandCall& call) {
    auto path = call.args.string("path");
    auto ext = call.args.optional_string("ext");
    if (call.args.failed()) return call.args.failure();
    std::string name = fs::path(path).filename().string();
    // The ending is compared as plain text and goes only if something remains: "a.txt" without
    // ".txt" is "a", but a file named ".txt" keeps its name.
    if (ext && name.ends_with(*ext) && name.size() > ext->size()) name.resize(name.size() - ext->size());
    return Json(name);
}

Result<Json> extname(core::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    const std::string extension = fs::path(path).extension().string();
    if (extension.empty()) return fail("Couldn't get the extension of the file");
    // extension() includes the dot, which is dropped here: "a.tar.gz" gives "gz". A name such as
    // ".profile" has no extension and has already failed above.
    return Json(extension.substr(1));
}

Result<Json> is_absolute(core::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    return Json(fs::path(path).is_absolute());
}

}  // namespace

void register_path_facility(core::CommandTable& facilities) {
    facilities.add("plugin:path|resolve_directory", core::Runs::sync, resolve_directory);
    facilities.add("plugin:path|join", core::Runs::sync, join);
    facilities.add("plugin:path|normalize", core::Runs::sync, normalize);
    facilities.add("plugin:path|resolve", core::Runs::sync, resolve);
    facilities.add("plugin:path|dirname", core::Runs::sync, dirname);
    facilities.add("plugin:path|basename", core::Runs::sync, basename);
    facilities.add("plugin:path|extname", core::Runs::sync, extname);
    facilities.add("plugin:path|is_absolute", core::Runs::sync, is_absolute);
}

}  // namespace varnok::shell
