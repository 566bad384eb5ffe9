#include "commands/facilities/fs_facility.hpp"

#include "app/application.hpp"
#include "app/command_table.hpp"
#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "shell/fs_watch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace varnok::shell {
namespace {

// A file a page opened; only that page's window may use it.
struct OpenFile : Resource {
    OpenFile(int fd, std::string window) : fd(fd), window(std::move(window)) {}
    ~OpenFile() override { close(fd); }
    int fd;
    std::string window;
};

// The path to act on, its links already followed: files are then opened with
// O_NOFOLLOW, so a link put in its place after the check is not followed.
Result<std::string> scoped(app::CommandCall& call, const char* command, const std::string& path) {
    return call.app.fs_scope().check(call.window, command, path);
}

bool option(const Json* options, const char* key, bool fallback) {
    return options && options->is_object() && (*options)[key].is_boolean() ? (*options)[key].get<bool>() : fallback;
}

Result<std::string> bytes_of(app::CommandCall& call, const char* key) {
    const Json* data = call.args.value(key, true);
    std::string bytes;
    if (data && data->is_string()) return data->get<std::string>();
    if (data && data->is_array()) {
        for (const auto& value : *data) {
            if (!value.is_number_unsigned() || value.get<uint64_t>() > 255) {
                call.args.reject(key, app::invalid_type(value, "u8"));
                return call.args.failure();
            }
            bytes += static_cast<char>(value.get<uint64_t>());
        }
        return bytes;
    }
    if (data) call.args.reject(key, app::invalid_type(*data, "a sequence of bytes"));
    return call.args.failure();
}

Json byte_array(std::string_view bytes) {
    Json array = Json::array();
    for (unsigned char byte : bytes) array.push_back(byte);
    return array;
}

Result<std::string> read_whole(const std::string& path, const std::string& shown) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return fail(os_failure(shown, errno));
    std::string content;
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(count));
    const int error = errno;
    close(fd);
    if (count < 0) return fail(os_failure(shown, error));
    return content;
}

Result<void> write_whole(const std::string& path, const std::string& shown, std::string_view bytes, bool append,
                         bool create) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC) | (create ? O_CREAT : 0);
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) return fail(os_failure(shown, errno));
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            const int error = errno;
            close(fd);
            return fail(os_failure(shown, error));
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (close(fd) != 0) return fail(os_failure(shown, errno));
    return {};
}

Result<Json> exists(app::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|exists", path);
    if (!real) return real.failure();
    struct stat status;
    return Json(lstat(real->c_str(), &status) == 0);
}

Result<Json> read_dir(app::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|read_dir", path);
    if (!real) return real.failure();
    DIR* listing = opendir(real->c_str());
    if (!listing) return fail(os_failure(path, errno));
    Json entries = Json::array();
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        const std::string child = *real + "/" + name;
        const bool link = lstat(child.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        const bool known = stat(child.c_str(), &status) == 0;
        entries.push_back({{"name", utf8_lossy(name)},
                           {"isDirectory", known && S_ISDIR(status.st_mode)},
                           {"isFile", known && S_ISREG(status.st_mode)},
                           {"isSymlink", link}});
    }
    closedir(listing);
    return entries;
}

Result<Json> read_file(app::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|read_file", path);
    if (!real) return real.failure();
    auto content = read_whole(*real, path);
    if (!content) return content.failure();
    return byte_array(*content);
}

Result<Json> read_text_file(app::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|read_text_file", path);
    if (!real) return real.failure();
    auto content = read_whole(*real, path);
    if (!content) return content.failure();
    return Json(utf8_lossy(*content));
}

Result<Json> write_text_file(app::CommandCall& call) {
    auto path = call.args.string("path");
    auto data = call.args.string("data");
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|write_text_file", path);
    if (!real) return real.failure();
    if (auto written = write_whole(*real, path, data, option(options, "append", false), option(options, "create", true));
        !written) {
        return written.failure();
    }
    return Json(nullptr);
}

Result<Json> write_file(app::CommandCall& call) {
    auto path = call.args.string("path");
    auto data = bytes_of(call, "data");
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|write_file", path);
    if (!real) return real.failure();
    if (auto written = write_whole(*real, path, *data, option(options, "append", false), option(options, "create", true));
        !written) {
        return written.failure();
    }
    return Json(nullptr);
}

Result<Json> make_directory(app::CommandCall& call) {
    auto path = call.args.string("path");
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|mkdir", path);
    if (!real) return real.failure();
    std::error_code error;
    if (option(options, "recursive", false)) {
        std::filesystem::create_directories(*real, error);
    } else if (mkdir(real->c_str(), 0755) != 0) {
        return fail(os_failure(path, errno));
    }
    if (error) return fail(path + ": " + error.message());
    return Json(nullptr);
}

Result<Json> remove(app::CommandCall& call) {
    auto path = call.args.string("path");
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|remove", path);
    if (!real) return real.failure();
    std::error_code error;
    if (option(options, "recursive", false)) {
        std::filesystem::remove_all(*real, error);
        if (error) return fail(path + ": " + error.message());
    } else if (::remove(real->c_str()) != 0) {
        return fail(os_failure(path, errno));
    }
    return Json(nullptr);
}

Result<Json> rename(app::CommandCall& call) {
    auto old_path = call.args.string("oldPath");
    auto new_path = call.args.string("newPath");
    if (call.args.failed()) return call.args.failure();
    auto from = scoped(call, "plugin:fs|rename", old_path);
    if (!from) return from.failure();
    auto to = scoped(call, "plugin:fs|rename", new_path);
    if (!to) return to.failure();
    if (::rename(from->c_str(), to->c_str()) != 0) return fail(os_failure(old_path, errno));
    return Json(nullptr);
}

Result<Json> stat_path(app::CommandCall& call) {
    auto path = call.args.string("path");
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|stat", path);
    if (!real) return real.failure();
    struct stat status;
    if (stat(real->c_str(), &status) != 0) return fail(os_failure(path, errno));
    const auto modified_ms = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return Json{{"size", static_cast<uint64_t>(status.st_size)},
                {"isFile", S_ISREG(status.st_mode)},
                {"isDirectory", S_ISDIR(status.st_mode)},
                {"mtime", modified_ms}};
}

Result<Json> open_file(app::CommandCall& call) {
    auto path = call.args.string("path");
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    auto real = scoped(call, "plugin:fs|open", path);
    if (!real) return real.failure();
    const bool append = option(options, "append", false);
    const bool write = option(options, "write", false) || append;
    const bool read = option(options, "read", !write);
    int flags = O_CLOEXEC | O_NOFOLLOW | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    if (append) flags |= O_APPEND;
    if (option(options, "create", false)) flags |= O_CREAT;
    if (option(options, "truncate", false)) flags |= O_TRUNC;
    const int fd = open(real->c_str(), flags, 0644);
    if (fd < 0) return fail(os_failure(path, errno));
    return Json(call.app.resources().add(std::make_shared<OpenFile>(fd, std::string(call.window))));
}

Result<std::shared_ptr<OpenFile>> open_file_of(app::CommandCall& call, int64_t rid) {
    auto file = call.app.resources().find_as<OpenFile>(rid);
    if (!file || file->window != call.window) return fail("resource id " + std::to_string(rid) + " is invalid");
    return file;
}

int64_t rid_of(app::CommandCall& call) {
    const Json* rid = call.args.value("rid", true);
    if (rid && !rid->is_number_integer()) call.args.reject("rid", app::invalid_type(*rid, "u32"));
    return rid && rid->is_number_integer() ? rid->get<int64_t>() : 0;
}

Result<Json> write_open_file(app::CommandCall& call) {
    const int64_t rid = rid_of(call);
    auto data = bytes_of(call, "data");
    if (call.args.failed()) return call.args.failure();
    auto file = open_file_of(call, rid);
    if (!file) return file.failure();
    const ssize_t written = write((*file)->fd, data->data(), data->size());
    if (written < 0) return fail(os_failure("write", errno));
    return Json(written);
}

Result<Json> read_open_file(app::CommandCall& call) {
    const int64_t rid = rid_of(call);
    const double length = call.args.number("len");
    if (call.args.failed()) return call.args.failure();
    auto file = open_file_of(call, rid);
    if (!file) return file.failure();
    std::string buffer(static_cast<size_t>(std::max(0.0, length)), '\0');
    const ssize_t count = read((*file)->fd, buffer.data(), buffer.size());
    if (count < 0) return fail(os_failure("read", errno));
    buffer.resize(static_cast<size_t>(count));
    return byte_array(buffer);
}

Result<Json> seek_open_file(app::CommandCall& call) {
    const int64_t rid = rid_of(call);
    const double offset = call.args.number("offset");
    const double whence = call.args.number("whence");
    if (call.args.failed()) return call.args.failure();
    auto file = open_file_of(call, rid);
    if (!file) return file.failure();
    const int origin = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    const off_t position = lseek((*file)->fd, static_cast<off_t>(offset), origin);
    if (position < 0) return fail(os_failure("seek", errno));
    return Json(static_cast<int64_t>(position));
}

Result<Json> watch(app::CommandCall& call) {
    auto paths = call.args.strings("paths");
    const Json* options = call.args.value("options", false);
    const Json* on_event = call.args.value("onEvent", true);
    if (on_event && !on_event->is_number_integer()) call.args.reject("onEvent", app::invalid_type(*on_event, "u32"));
    if (call.args.failed()) return call.args.failure();
    std::vector<std::string> watched;
    for (const auto& path : paths) {
        auto real = scoped(call, "plugin:fs|watch", path);
        if (!real) return real.failure();
        watched.push_back(*real);
    }
    const auto delay = options && (*options)["delayMs"].is_number() ? (*options)["delayMs"].get<int64_t>() : 0;
    const bool recursive = option(options, "recursive", false);
    auto& events = call.app.events();
    const std::string window(call.window);
    const int64_t callback = on_event->get<int64_t>();
    auto started = FsWatch::start(watched, recursive, std::chrono::milliseconds(std::max<int64_t>(0, delay)),
                                  [&events, window, callback](std::vector<std::string> changed) {
                                      events.call_back(window, callback, Json{{"paths", changed}});
                                  });
    if (!started) return started.failure();
    return Json(call.app.resources().add(*started));
}

Result<Json> close_resource(app::CommandCall& call) {
    const int64_t rid = rid_of(call);
    if (call.args.failed()) return call.args.failure();
    call.app.resources().close(rid);
    return Json(nullptr);
}

}  // namespace

void register_fs_facility(app::CommandTable& facilities) {
    facilities.add("plugin:fs|exists", app::Runs::sync, exists);
    facilities.add("plugin:fs|read_dir", app::Runs::sync, read_dir);
    facilities.add("plugin:fs|read_file", app::Runs::sync, read_file);
    facilities.add("plugin:fs|read_text_file", app::Runs::sync, read_text_file);
    facilities.add("plugin:fs|write_text_file", app::Runs::sync, write_text_file);
    facilities.add("plugin:fs|write_file", app::Runs::sync, write_file);
    facilities.add("plugin:fs|mkdir", app::Runs::sync, make_directory);
    facilities.add("plugin:fs|remove", app::Runs::sync, remove);
    facilities.add("plugin:fs|rename", app::Runs::sync, rename);
    facilities.add("plugin:fs|stat", app::Runs::sync, stat_path);
    facilities.add("plugin:fs|open", app::Runs::sync, open_file);
    facilities.add("plugin:fs|write", app::Runs::sync, write_open_file);
    facilities.add("plugin:fs|read", app::Runs::sync, read_open_file);
    facilities.add("plugin:fs|seek", app::Runs::sync, seek_open_file);
    facilities.add("plugin:fs|watch", app::Runs::sync, watch);
    facilities.add("plugin:resources|close", app::Runs::sync, close_resource);
}

}  // namespace varnok::shell
