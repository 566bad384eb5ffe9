/*
 * Serves the pages' file commands: whole files, folder listings, open files and change watches. A
 * command given a path reads its arguments, has the scope turn the path into a real one for its
 * window and command name, and acts on that, keeping the page's own spelling for error texts. With
 * a `beneath` folder only the folder goes through the scope. Opening a file or starting a watch
 * answers a resource id; reads, writes and seeks then work by that id, without a new scope check
 * but bound to the window that opened the file.
 */
#include "commands/facilities/fs_facility.hpp"

#include "base/base64.hpp"
#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "core/application.hpp"
#include "core/command_table.hpp"
#include "page_access/beneath.hpp"
#include "page_access/fs_tree.hpp"
#include "page_access/fs_watch.hpp"
#include "page_access/link_free_open.hpp"
#include "page_access/shared_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace varnok::shell {
namespace {

// A file a page opened; only that page's window may use it.
struct OpenFile : page_access::Resource {
    // Takes ownership of the descriptor, which the destructor closes. The caller must have given
    // it up, as open_file does with release(), or it would be closed twice.
    OpenFile(int fd, std::string window) : fd(fd), window(std::move(window)) {}
    ~OpenFile() override { close(fd); }
    int fd;
    std::string window;
};

// The path to act on, its links already followed: it is then opened
// component by component without following links, so a link put in its
// place after the check is not followed.
Result<std::string> scoped(core::CommandCall& call, const char* command, const std::string& path) {
    // The command's name is part of the question, so the scope can answer differently for reading
    // and for writing the same path.
    return call.app.fs_scope().check(call.window, command, path);
}

// With `beneath`, a file command acts on a file of that folder (a card's
// worktree, which its agent fills), `path` naming it relative to the folder:
// the folder passes the scope check, then the file is reached from the
// folder's handle only and never through a link (shell/beneath.hpp), so no
// link put below the folder, before the call or during it, leads anywhere.
Result<platform::UniqueFd> folder_of(core::CommandCall& call, const char* command, const std::string& folder) {
    auto real = scoped(call, command, folder);
    if (!real) return real.failure();
    // O_PATH gives a handle that serves only as a starting point for lookups and needs no read
    // permission on the folder; O_DIRECTORY makes the open fail on anything that is not a folder.
    return page_access::open_link_free(*real, O_PATH | O_DIRECTORY, folder);
}

// Reads through find(): indexing a const object by a key it lacks reads past its end.
bool option(const Json* options, const char* key, bool fallback) {
    if (!options || !options->is_object()) return fallback;
    const auto value = options->find(key);
    // A value of another type is not an error but counts as absent: {"append": 1} gives the
    // fallback.
    return value != options->end() && value->is_boolean() ? value->get<bool>() : fallback;
}

// Takes the bytes as a string, used as its UTF-8 bytes, or as an array of whole numbers from 0 to
// 255. [72, 105] gives "Hi"; [256] is refused with "invalid type: integer `256`, expected u8".
// Callers test call.args.failed() instead of this result, so a refusal must be recorded in the
// arguments as well as returned.
Result<std::string> bytes_of(core::CommandCall& call, const char* key) {
    const Json* data = call.args.value(key, true);
    std::string bytes;
    if (data && data->is_string()) return data->get<std::string>();
    if (data && data->is_array()) {
        for (const auto& value : *data) {
            if (!value.is_number_unsigned() || value.get<uint64_t>() > 255) {
                call.args.reject(key, invalid_type(value, "u8"));
                return call.args.failure();
            }
            bytes += static_cast<char>(value.get<uint64_t>());
        }
        return bytes;
    }
    if (data) call.args.reject(key, invalid_type(*data, "a sequence of bytes"));
    return call.args.failure();
}

Json byte_array(std::string_view bytes) {
    Json array = Json::array();
    // The loop variable is unsigned on purpose: where plain char is signed, the byte 0xFF would
    // reach the page as -1 instead of 255.
    for (unsigned char byte : bytes) array.push_back(byte);
    return array;
}

// `path` is the checked path that is opened; `shown` is the page's spelling and appears only in
// errors. The same split holds for write_whole.
Result<std::string> read_whole(const std::string& path, const std::string& shown) {
    auto fd = page_access::open_link_free(path, O_RDONLY, shown);
    if (!fd) return fd.failure();
    std::string content;
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd->get(), buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(count));
    // The loop ends on 0, the end of the file, or on a negative count, an error; content read
    // before an error is dropped.
    if (count < 0) return fail(os_failure(shown, errno));
    return content;
}

Result<void> write_whole(const std::string& path, const std::string& shown, std::string_view bytes, bool append,
                         bool create) {
    // Appending and truncating exclude each other: without `append` the old content is gone once
    // the open succeeds. Without `create` a missing file fails the open.
    const int flags = O_WRONLY | (append ? O_APPEND : O_TRUNC) | (create ? O_CREAT : 0);
    auto fd = page_access::open_link_free(path, flags, shown, 0644);
    if (!fd) return fd.failure();
    // One write may take only part of the bytes, so the written part is dropped from the front and
    // the loop goes on: of 100 bytes with 60 written, 40 remain. A call interrupted by a signal
    // before writing anything is repeated.
    while (!bytes.empty()) {
        const ssize_t written = write(fd->get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return fail(os_failure(shown, errno));
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    // Closed by hand because some file systems report a failed write only at close, and a
    // destructor could not pass that on. release() comes first so that the handle does not close
    // the descriptor again.
    if (close(fd->release()) != 0) return fail(os_failure(shown, errno));
    return {};
}

Result<Json> exists(core::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|exists", path);
    if (!real) return real.failure();
    // A parent folder that is missing or cannot be opened makes the answer false, not an error;
    // only bad arguments and a refused scope fail the call.
    auto entry = page_access::open_parent_link_free(*real, path);
    struct stat status;
    // Looks at the name itself without following it, so a link standing there counts as existing
    // wherever it leads.
    return Json(entry && fstatat(entry->directory.get(), entry->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0);
}

Result<Json> read_dir_beneath(core::CommandCall& call, const std::string& folder, const std::string& path) {
    auto directory = folder_of(call, "plugin:fs|read_dir", folder);
    if (!directory) return directory.failure();
    auto listed = page_access::list_beneath(directory->get(), path);
    if (!listed) return listed.failure();
    Json entries = Json::array();
    // These entries carry the same fields as those of read_dir, except that there is no "size".
    for (const auto& entry : *listed) {
        entries.push_back({{"name", utf8_lossy(entry.name)},
                           {"isDirectory", entry.is_directory},
                           {"isFile", entry.is_file},
                           {"isSymlink", entry.is_link}});
    }
    return entries;
}

Result<Json> read_dir(core::CommandCall& call) {
    auto path = call.args.string("path");
    auto beneath = call.args.optional_string("beneath");
    if (call.args.failed()) return call.args.failure();
    if (beneath) return read_dir_beneath(call, *beneath, path);
    auto real = scoped(call, "plugin:fs|read_dir", path);
    if (!real) return real.failure();
    auto directory = page_access::open_link_free(*real, O_RDONLY | O_DIRECTORY, path);
    if (!directory) return directory.failure();
    // fdopendir takes the descriptor over only when it succeeds. The handle is therefore released
    // after the check; on a failure it still closes the descriptor itself.
    DIR* listing = fdopendir(directory->get());
    if (!listing) return fail(os_failure(path, errno));
    directory->release();  // the listing owns it now
    Json entries = Json::array();
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        const int within = dirfd(listing);
        // Each name is looked up twice: without following it, to learn whether it is a link, then
        // following it, to learn what it leads to. A link to a folder is both isSymlink and
        // isDirectory; a link to nothing is isSymlink alone, with size 0.
        const bool link = fstatat(within, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
        const bool known = fstatat(within, name.c_str(), &status, 0) == 0;
        const bool file = known && S_ISREG(status.st_mode);
        // The size lets a reader of many growing files (the event logs) see which grew in one call.
        entries.push_back({{"name", utf8_lossy(name)},
                           {"isDirectory", known && S_ISDIR(status.st_mode)},
                           {"isFile", file},
                           {"isSymlink", link},
                           {"size", file ? static_cast<int64_t>(status.st_size) : 0}});
    }
    closedir(listing);
    return entries;
}

Result<Json> read_file(core::CommandCall& call) {
    auto path = call.args.string("path");
    auto beneath = call.args.optional_string("beneath");
    if (call.args.failed()) return call.args.failure();
    if (beneath) {
        auto folder = folder_of(call, "plugin:fs|read_file", *beneath);
        if (!folder) return folder.failure();
        auto content = page_access::read_beneath(folder->get(), path);
        if (!content) return content.failure();
        return byte_array(*content);
    }
    auto real = scoped(call, "plugin:fs|read_file", path);
    if (!real) return real.failure();
    auto content = read_whole(*real, path);
    if (!content) return content.failure();
    return byte_array(*content);
}

Result<Json> read_text_file(core::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|read_text_file", path);
    if (!real) return real.failure();
    auto content = read_whole(*real, path);
    if (!content) return content.failure();
    // Bytes that are not UTF-8 come out as U+FFFD, so such a file would change if this text were
    // written back; read_file gives the exact bytes.
    return Json(utf8_lossy(*content));
}

// Beneath a folder the file is replaced whole (page_access::replace_beneath); an
// append is not offered there.
Result<Json> write_text_file(core::CommandCall& call) {
    auto path = call.args.string("path");
    auto data = call.args.string("data");
    auto beneath = call.args.optional_string("beneath");
    const Json* options = call.args.value("options", false);
    // Refused before the check below, so the call ends without the folder being opened.
    if (beneath && option(options, "append", false)) call.args.reject("options", "no append beneath a folder");
    if (call.args.failed()) return call.args.failure();
    if (beneath) {
        auto folder = folder_of(call, "plugin:fs|write_text_file", *beneath);
        if (!folder) return folder.failure();
        if (auto replaced = page_access::replace_beneath(folder->get(), path, data); !replaced) return replaced.failure();
        return Json(nullptr);
    }
    auto real = scoped(call, "plugin:fs|write_text_file", path);
    if (!real) return real.failure();
    // Without options the file is created when missing and its old content replaced.
    if (auto written = write_whole(*real, path, data, option(options, "append", false), option(options, "create", true));
        !written) {
        return written.failure();
    }
    return Json(nullptr);
}

// The board and project files: read with the version their next replacement
// must find, under the lock every reader and writer of such a file takes.
Result<Json> read_text_file_versioned(core::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|read_text_file_versioned", path);
    if (!real) return real.failure();
    auto read = page_access::read_versioned(*real, path);
    if (!read) return read.failure();
    // Null content means there was none to read, which the page can tell from an empty text. The
    // version is given in both cases, ready for replace_text_file.
    return Json{{"content", read->content ? Json(utf8_lossy(*read->content)) : Json(nullptr)},
                {"version", read->version}};
}

// Replaces a file whole; with a version, only when the file still has it.
Result<Json> replace_text_file(core::CommandCall& call) {
    auto path = call.args.string("path");
    auto data = call.args.string("data");
    auto version = call.args.optional_string("version");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|replace_text_file", path);
    if (!real) return real.failure();
    auto replaced = page_access::replace_whole(*real, path, data, version);
    if (!replaced) return replaced.failure();
    // The page must look at "replaced" as well as at the error: the call can succeed without the
    // text having been written. The version comes back either way.
    return Json{{"replaced", replaced->replaced}, {"version", replaced->version}};
}

Result<Json> write_file(core::CommandCall& call) {
    auto path = call.args.string("path");
    auto data = bytes_of(call, "data");
    const Json* options = call.args.value("options", false);
    // Covers a refusal by bytes_of too, which is why *data may be used below without a test of its
    // own.
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|write_file", path);
    if (!real) return real.failure();
    if (auto written = write_whole(*real, path, *data, option(options, "append", false), option(options, "create", true));
        !written) {
        return written.failure();
    }
    return Json(nullptr);
}

Result<Json> make_directory(core::CommandCall& call) {
    auto path = call.args.string("path");
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|mkdir", path);
    if (!real) return real.failure();
    if (option(options, "recursive", false)) {
        // The recursive form leaves the missing folders on the way to make_directories; the plain
        // form below needs the parent to be there.
        if (auto made = page_access::make_directories(*real, path); !made) return made.failure();
        return Json(nullptr);
    }
    auto entry = page_access::open_parent_link_free(*real, path);
    if (!entry) return entry.failure();
    // Fails when the name is already taken. The mode 0755 is further cut by the process's umask.
    if (mkdirat(entry->directory.get(), entry->name.c_str(), 0755) != 0) return fail(os_failure(path, errno));
    return Json(nullptr);
}

Result<Json> remove(core::CommandCall& call) {
    auto path = call.args.string("path");
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|remove", path);
    if (!real) return real.failure();
    const bool recursive = option(options, "recursive", false);
    // The removal works on a name within an opened parent folder, so exchanging a folder higher up
    // for a link during the call does not lead it elsewhere.
    auto entry = page_access::open_parent_link_free(*real, path);
    struct stat status;
    // A recursive removal of what is not there has nothing to do, folders above it missing too.
    if (!entry && recursive && lstat(real->c_str(), &status) != 0 && errno == ENOENT) return Json(nullptr);
    // Reached for any other reason the parent could not be opened, such as a missing permission,
    // and for a missing path when the removal is not recursive.
    if (!entry) return entry.failure();
    if (recursive) {
        if (auto removed = page_access::remove_tree(*entry, path); !removed) return removed.failure();
        return Json(nullptr);
    }
    // For a directory the first unlinkat answers EISDIR on Linux, and only then is the directory
    // form tried. That one refuses a directory with entries, so without `recursive` the contents
    // of a folder are never removed.
    const int directory = entry->directory.get();
    const char* name = entry->name.c_str();
    // Like remove(3): a file or link, else an empty directory.
    if (unlinkat(directory, name, 0) != 0 && (errno != EISDIR || unlinkat(directory, name, AT_REMOVEDIR) != 0)) {
        return fail(os_failure(path, errno));
    }
    return Json(nullptr);
}

Result<Json> rename(core::CommandCall& call) {
    auto old_path = call.args.string("oldPath");
    auto new_path = call.args.string("newPath");
    if (call.args.failed()) return call.args.failure();
    auto from = scoped(call, "plugin:fs|rename", old_path);
    if (!from) return from.failure();
    // Both ends must pass the scope, otherwise a rename could carry a file out of the allowed
    // folders or into them.
    auto to = scoped(call, "plugin:fs|rename", new_path);
    if (!to) return to.failure();
    auto source = page_access::open_parent_link_free(*from, old_path);
    if (!source) return source.failure();
    auto target = page_access::open_parent_link_free(*to, new_path);
    if (!target) return target.failure();
    // An existing file at the new path is replaced in one step. Between two file systems the call
    // fails with EXDEV; nothing is copied instead. The error names the old path.
    if (renameat(source->directory.get(), source->name.c_str(), target->directory.get(), target->name.c_str()) != 0) {
        return fail(os_failure(old_path, errno));
    }
    return Json(nullptr);
}

// `struct` is needed in the return type because plain `stat` also names a function.
Result<struct stat> stat_of(core::CommandCall& call, const std::string& path,
                            const std::optional<std::string>& beneath) {
    if (beneath) {
        auto folder = folder_of(call, "plugin:fs|stat", *beneath);
        if (!folder) return folder.failure();
        return page_access::stat_beneath(folder->get(), path);
    }
    auto real = scoped(call, "plugin:fs|stat", path);
    if (!real) return real.failure();
    // An O_PATH handle needs no read permission on the file itself, so a file the user may not
    // read still has its size and time reported.
    auto file = page_access::open_link_free(*real, O_PATH, path);
    if (!file) return file.failure();
    struct stat status;
    if (fstat(file->get(), &status) != 0) return fail(os_failure(path, errno));
    return status;
}

Result<Json> stat_path(core::CommandCall& call) {
    auto path = call.args.string("path");
    auto beneath = call.args.optional_string("beneath");
    if (call.args.failed()) return call.args.failure();
    auto found = stat_of(call, path, beneath);
    if (!found) return found.failure();
    const struct stat& status = *found;
    // Milliseconds since the epoch, the rest cut off: 1700000000 s and 250999999 ns give
    // 1700000000250. The seconds are widened to 64 bits before the multiplication, so it cannot
    // overflow where time_t is narrower.
    const auto modified_ms = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return Json{{"size", static_cast<uint64_t>(status.st_size)},
                {"isFile", S_ISREG(status.st_mode)},
                {"isDirectory", S_ISDIR(status.st_mode)},
                {"mtime", modified_ms}};
}

Result<Json> open_file(core::CommandCall& call) {
    auto path = call.args.string("path");
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|open", path);
    if (!real) return real.failure();
    const bool append = option(options, "append", false);
    const bool write = option(options, "write", false) || append;
    // Reading is the default only when no writing is asked for. No options open read-only,
    // {"write": true} write-only, {"append": true} write-only at the end, and {"read": true,
    // "append": true} for both with O_APPEND.
    const bool read = option(options, "read", !write);
    int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    if (append) flags |= O_APPEND;
    if (option(options, "create", false)) flags |= O_CREAT;
    if (option(options, "truncate", false)) flags |= O_TRUNC;
    auto fd = page_access::open_link_free(*real, flags, path, 0644);
    if (!fd) return fd.failure();
    // From here the resource owns the descriptor. The window's name is copied because the file
    // outlives this call.
    return Json(call.app.resources().add(std::make_shared<OpenFile>(fd->release(), std::string(call.window))));
}

Result<std::shared_ptr<OpenFile>> open_file_of(core::CommandCall& call, int64_t rid) {
    auto file = call.app.resources().find_as<OpenFile>(rid);
    // An unknown id and a file of another window get the same answer, so a page cannot find out
    // which ids other windows hold.
    if (!file || file->window != call.window) return fail("resource id " + std::to_string(rid) + " is invalid");
    return file;
}

int64_t rid_of(core::CommandCall& call) {
    const Json* rid = call.args.value("rid", true);
    if (rid && !rid->is_number_integer()) call.args.reject("rid", invalid_type(*rid, "u32"));
    // The 0 for a refused id is only a filler: the callers check call.args.failed() before they
    // use it.
    return rid && rid->is_number_integer() ? rid->get<int64_t>() : 0;
}

Result<Json> write_open_file(core::CommandCall& call) {
    const int64_t rid = rid_of(call);
    auto data = bytes_of(call, "data");
    if (call.args.failed()) return call.args.failure();
    auto file = open_file_of(call, rid);
    if (!file) return file.failure();
    // A single write, at the file's current position or at its end when opened for appending. It
    // may take fewer bytes than given; the page gets the count and sends the rest itself.
    const ssize_t written = write((*file)->fd, data->data(), data->size());
    if (written < 0) return fail(os_failure("write", errno));
    return Json(written);
}

// A byte count: a whole number from zero up.
uint64_t length_of(core::CommandCall& call, const char* key) {
    const Json* value = call.args.value(key, true);
    if (!value) return 0;
    if (value->is_number_unsigned()) return value->get<uint64_t>();
    // A whole number out of range is a wrong value, anything else a wrong type: -5 gives "invalid
    // value: integer `-5`, expected u64", and 1.5 gives "invalid type: floating point `1.5`,
    // expected u64".
    call.args.reject(key, value->is_number_integer() ? invalid_value(*value, "u64")
                                                     : invalid_type(*value, "u64"));
    return 0;
}

// A byte offset: a whole number, negative ones counting back.
int64_t offset_of(core::CommandCall& call, const char* key) {
    const Json* value = call.args.value(key, true);
    if (!value) return 0;
    // is_number_integer() is true for unsigned numbers as well, so those above INT64_MAX are
    // sorted out here; 9223372036854775808 would otherwise turn into a negative offset.
    if (value->is_number_integer() &&
        (!value->is_number_unsigned() || value->get<uint64_t>() <= uint64_t{INT64_MAX})) {
        return value->get<int64_t>();
    }
    call.args.reject(key, value->is_number_integer() ? invalid_value(*value, "i64")
                                                     : invalid_type(*value, "i64"));
    return 0;
}

// 0: from the start, 1: from the current position, 2: from the end.
int origin_of(core::CommandCall& call, const char* key) {
    const Json* value = call.args.value(key, true);
    if (!value) return SEEK_SET;
    if (value->is_number_unsigned() && value->get<uint64_t>() <= 2) {
        // The table translates the page's numbers, so the code does not depend on the values the
        // system gives the SEEK constants. The bound of 2 above keeps the index inside it.
        constexpr int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        return origins[value->get<uint64_t>()];
    }
    call.args.reject(key, value->is_number_integer() ? invalid_value(*value, "0, 1 or 2")
                                                     : invalid_type(*value, "u32"));
    return SEEK_SET;
}

// As one read of `length` bytes would answer, but in bounded chunks: no more
// than the file holds is ever kept, whatever length was asked.
Result<std::string> read_up_to(int fd, uint64_t length) {
    std::string bytes;
    char chunk[65536];
    while (bytes.size() < length) {
        // A length of 100000 asks for 65536 bytes and then for 34464. If the file holds only
        // 70000, the second read brings 4464 and the loop ends. A length of 0 reads nothing.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, length - bytes.size()));
        const ssize_t count = read(fd, chunk, wanted);
        // Interrupted before any byte came, so the same chunk is asked for again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            if (!bytes.empty()) break;  // what was read is the answer, as a short read
            return fail(os_failure("read", errno));
        }
        bytes.append(chunk, static_cast<size_t>(count));
        if (static_cast<size_t>(count) < wanted) break;  // the end, or all a pipe had
    }
    return bytes;
}

// Whether the read's bytes are asked for as base64 text (`"encoding": "base64"`) rather than
// an array of numbers: a page handed a megabyte as a script literal of numbers was held for a
// good part of a second parsing it.
bool base64_asked(core::CommandCall& call) {
    const auto encoding = call.args.optional_string("encoding");
    // Only "base64" is known: "hex" is refused with "unknown variant `hex`, expected `base64`".
    // The function still answers true then, so the caller must check the arguments first.
    if (encoding && *encoding != "base64") call.args.reject("encoding", "unknown variant `" + *encoding + "`, expected `base64`");
    return encoding.has_value();
}

// Runs on a worker: a large read or a slow file must not hold the event loop.
Result<Json> read_open_file(core::CommandCall& call) {
    const int64_t rid = rid_of(call);
    const uint64_t length = length_of(call, "len");
    const bool as_text = base64_asked(call);
    if (call.args.failed()) return call.args.failure();
    // The shared pointer held here keeps the descriptor open until the read is done, even when the
    // page closes the resource meanwhile.
    auto file = open_file_of(call, rid);
    if (!file) return file.failure();
    auto bytes = read_up_to((*file)->fd, length);
    if (!bytes) return bytes.failure();
    return as_text ? Json(base64_text(*bytes)) : byte_array(*bytes);
}

Result<Json> seek_open_file(core::CommandCall& call) {
    const int64_t rid = rid_of(call);
    const int64_t offset = offset_of(call, "offset");
    const int origin = origin_of(call, "whence");
    if (call.args.failed()) return call.args.failure();
    auto file = open_file_of(call, rid);
    if (!file) return file.failure();
    // The position belongs to the open file, so the next read or write of the same id starts
    // there. In a file of 100 bytes, offset -10 with origin 2 gives 90; a target before the start
    // fails.
    const off_t position = lseek((*file)->fd, static_cast<off_t>(offset), origin);
    if (position < 0) return fail(os_failure("seek", errno));
    return Json(static_cast<int64_t>(position));
}

Result<Json> watch(core::CommandCall& call) {
    auto paths = call.args.strings("paths");
    const Json* options = call.args.value("options", false);
    const Json* on_event = call.args.value("onEvent", true);
    if (on_event && !on_event->is_number_integer()) call.args.reject("onEvent", invalid_type(*on_event, "u32"));
    if (call.args.failed()) return call.args.failure();
    std::vector<std::string> watched;
    for (const auto& path : paths) {
        // Each path passes the scope before the watch starts; one refused path fails the whole
        // call, so no partial watch is left behind.
        auto real = scoped(call, "plugin:fs|watch", path);
        if (!real) return real.failure();
        watched.push_back(*real);
    }
    const auto delay = options && (*options)["delayMs"].is_number() ? (*options)["delayMs"].get<int64_t>() : 0;
    const bool recursive = option(options, "recursive", false);
    auto& events = call.app.events();
    const std::string window(call.window);
    const int64_t callback = on_event->get<int64_t>();
    // The callback runs after this call has returned, so it holds its own copies of the window
    // name and the callback number. The emitter is held by reference and must outlive the watch. A
    // negative delay counts as 0.
    auto started = page_access::FsWatch::start(
        watched, recursive, std::chrono::milliseconds(std::max<int64_t>(0, delay)),
        [&events, window, callback](std::vector<std::string> changed) {
            events.call_back(window, callback, Json{{"paths", changed}});
        });
    if (!started) return started.failure();
    // The resource table holds the watch from here on; the page lets go of it by closing this id.
    return Json(call.app.resources().add(*started));
}

Result<Json> close_resource(core::CommandCall& call) {
    const int64_t rid = rid_of(call);
    if (call.args.failed()) return call.args.failure();
    // Files and watches share one table of ids, so this command serves both. A file's descriptor
    // is closed once nobody holds the file any more, which may be after a read still running.
    call.app.resources().close(rid);
    return Json(nullptr);
}

}  // namespace

// The path commands pass these same names to the scope check, so a name changed here must change
// in its handler too. Commands that may wait for long are registered as async, to keep them off
// the event loop.
void register_fs_facility(core::CommandTable& facilities) {
    facilities.add("plugin:fs|exists", core::Runs::sync, exists);
    facilities.add("plugin:fs|read_dir", core::Runs::sync, read_dir);
    facilities.add("plugin:fs|read_file", core::Runs::sync, read_file);
    facilities.add("plugin:fs|read_text_file", core::Runs::sync, read_text_file);
    facilities.add("plugin:fs|write_text_file", core::Runs::sync, write_text_file);
    facilities.add("plugin:fs|write_file", core::Runs::sync, write_file);
    // They may wait for another writer to let go of the file's folder.
    facilities.add("plugin:fs|read_text_file_versioned", core::Runs::async, read_text_file_versioned);
    facilities.add("plugin:fs|replace_text_file", core::Runs::async, replace_text_file);
    facilities.add("plugin:fs|mkdir", core::Runs::sync, make_directory);
    facilities.add("plugin:fs|remove", core::Runs::sync, remove);
    facilities.add("plugin:fs|rename", core::Runs::sync, rename);
    facilities.add("plugin:fs|stat", core::Runs::sync, stat_path);
    facilities.add("plugin:fs|open", core::Runs::sync, open_file);
    facilities.add("plugin:fs|write", core::Runs::sync, write_open_file);
    facilities.add("plugin:fs|read", core::Runs::async, read_open_file);
    facilities.add("plugin:fs|seek", core::Runs::sync, seek_open_file);
    facilities.add("plugin:fs|watch", core::Runs::sync, watch);
    facilities.add("plugin:resources|close", core::Runs::sync, close_resource);
}

}  // namespace varnok::shell
