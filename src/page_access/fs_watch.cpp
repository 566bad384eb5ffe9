#include "page_access/fs_watch.hpp"

#include "base/os_error.hpp"
#include "page_access/link_free_open.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace varnok::page_access {

// One inotify watch: a folder, and the one name in it that is wanted when a
// file rather than the folder was asked for.
struct FsWatch::Target {
    int descriptor;
    std::string folder;
    std::string only_name;  // empty: every entry
};

namespace {

constexpr uint32_t folder_events = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// The name inotify resolves to exactly the directory behind an open handle.
std::string handle_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

Result<std::shared_ptr<FsWatch>> FsWatch::start(const std::vector<std::string>& paths, bool recursive,
                                                std::chrono::milliseconds delay, OnChange on_change) {
    const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0) return fail(os_failure("inotify", errno));
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        close(inotify);
        return fail(os_failure("eventfd", errno));
    }
    std::shared_ptr<FsWatch> watch(new FsWatch(inotify, wake, delay, std::move(on_change)));
    watch->recursive_ = recursive;
    for (const auto& path : paths) {
        if (auto added = watch->add(path, recursive); !added) return added.failure();
    }
    watch->thread_ = std::thread([raw = watch.get()] { raw->run(); });
    return watch;
}

FsWatch::FsWatch(int inotify, int wake, std::chrono::milliseconds delay, OnChange on_change)
    : inotify_(inotify), wake_(wake), delay_(delay), on_change_(std::move(on_change)) {}

FsWatch::~FsWatch() {
    const uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) {
        // The eventfd cannot be full here; nothing else to do.
    }
    if (thread_.joinable()) thread_.join();
    close(inotify_);
    close(wake_);
}

// The folders are watched through handles opened without following links,
// so a folder swapped for a link after the scope check is not watched.
Result<void> FsWatch::add(const std::string& path, bool recursive) {
    auto entry = open_parent_link_free(path, path);
    if (!entry) return entry.failure();
    struct stat status;
    const bool folder = path == "/" || (fstatat(entry->directory.get(), entry->name.c_str(), &status,
                                                AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode));
    const size_t slash = path.rfind('/');
    const std::string watched = folder ? path : slash == 0 ? "/" : path.substr(0, slash);
    auto handle = folder ? open_link_free(path, O_RDONLY | O_DIRECTORY, path) : std::move(entry->directory);
    if (!handle) return handle.failure();
    const int descriptor = inotify_add_watch(inotify_, handle_path(handle->get()).c_str(), folder_events | IN_ONLYDIR);
    if (descriptor < 0) return fail(os_failure(path, errno));
    targets_.push_back(std::make_unique<Target>(Target{descriptor, watched, folder ? "" : entry->name}));
    if (folder && recursive) add_folder_tree(handle->get(), path);
    return {};
}

namespace {

void note_changed(std::vector<std::string>& changed, const std::string& path) {
    if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
}

}  // namespace

// Every folder below, each opened from its parent's handle, not through links. With `found`, what
// the folders hold is noted there as well.
void FsWatch::add_folder_tree(int folder_fd, const std::string& folder, std::vector<std::string>* found) {
    const int listing_fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) return;
    DIR* listing = fdopendir(listing_fd);
    if (!listing) {
        close(listing_fd);
        return;
    }
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child_path = folder == "/" ? "/" + name : folder + "/" + name;
        if (found) note_changed(*found, child_path);
        if (entry->d_type != DT_DIR) continue;
        platform::UniqueFd child(openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child) continue;
        const int descriptor = inotify_add_watch(inotify_, handle_path(child.get()).c_str(), folder_events | IN_ONLYDIR);
        if (descriptor < 0) continue;
        targets_.push_back(std::make_unique<Target>(Target{descriptor, child_path, ""}));
        add_folder_tree(child.get(), child_path, found);
    }
    closedir(listing);
}

// A folder made after the watch began may hold what was written into it before its own watch
// was added: that counts as changed, and the folders in it are watched too.
void FsWatch::add_new_folder(const std::string& path, std::vector<std::string>& changed) {
    platform::UniqueFd folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return;
    const int descriptor = inotify_add_watch(inotify_, handle_path(folder.get()).c_str(), folder_events | IN_ONLYDIR);
    if (descriptor < 0) return;
    targets_.push_back(std::make_unique<Target>(Target{descriptor, path, ""}));
    add_folder_tree(folder.get(), path, &changed);
}

void FsWatch::read_events(std::vector<std::string>& changed) {
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
        const ssize_t length = read(inotify_, buffer, sizeof buffer);
        if (length <= 0) return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? std::string(event->name) : "";
            for (const auto& target : targets_) {
                if (target->descriptor != event->wd) continue;
                if (!target->only_name.empty() && name != target->only_name) continue;
                const std::string path = name.empty() ? target->folder : target->folder + "/" + name;
                note_changed(changed, path);
                // Adding to the targets ends this walk over them: leave it at once.
                if (recursive_ && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                    add_new_folder(path, changed);
                }
                break;
            }
        }
    }
}

// Waits for changes; the changes of the delay that follows the first one go
// out together. A file written without pause is still reported once per delay.
void FsWatch::run() {
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> changed;
    Clock::time_point deadline;
    while (true) {
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
        int timeout = -1;
        if (!changed.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, left));
        }
        const int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[1].revents & POLLIN)) return;
        if (ready > 0) {
            const bool first = changed.empty();
            read_events(changed);
            if (first && !changed.empty()) deadline = Clock::now() + delay_;
        }
        if (!changed.empty() && Clock::now() >= deadline) {
            on_change_(std::move(changed));
            changed.clear();
        }
    }
}

}  // namespace varnok::page_access
