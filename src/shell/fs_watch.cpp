/*
 * Watches files and folders through inotify and reports changed paths in batches to a callback.
 * start sets up the watches and then a thread, which waits in poll on the inotify descriptor and
 * on an eventfd. The thread turns events into paths by way of the targets list, and the destructor
 * writes the eventfd to end it. The list has no lock: it is filled before the thread starts and
 * from then on belongs to that thread.
 */
#include "shell/fs_watch.hpp"

#include "base/os_error.hpp"
#include "platform/file_status.hpp"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace varnok::shell {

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

// "/a/b" gives "/a" and "/a" gives "/"; the path must contain a slash.
std::string parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Result<std::shared_ptr<FsWatch>> FsWatch::start(const std::vector<std::string>& paths, bool recursive,
                                                std::chrono::milliseconds delay, OnChange on_change) {
    // Non-blocking, because read_events reads until nothing is left and would otherwise hang there
    // and miss the wake-up.
    const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0) return fail(os_failure("inotify", errno));
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        close(inotify);
        return fail(os_failure("eventfd", errno));
    }
    // The object owns both descriptors from here, so a failed add below closes them through the
    // destructor, which then finds no thread to join.
    std::shared_ptr<FsWatch> watch(new FsWatch(inotify, wake, delay, std::move(on_change)));
    watch->recursive_ = recursive;
    for (const auto& path : paths) {
        if (auto added = watch->add(path, recursive); !added) return added.failure();
    }
    // The thread gets a bare pointer: a shared one would keep the object alive and its destructor
    // would never run. The last reference must not be dropped inside the callback, since a thread
    // cannot join itself.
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
    // The thread polls both descriptors until it has been joined, so they are closed only now.
    close(inotify_);
    close(wake_);
}

Result<void> FsWatch::add(const std::string& path, bool recursive) {
    const bool folder = platform::is_directory(path);
    const std::string watched = folder ? path : parent_of(path);
    const int descriptor = inotify_add_watch(inotify_, watched.c_str(), folder_events | IN_ONLYDIR);
    if (descriptor < 0) return fail(os_failure(path, errno));
    // A file is watched through its folder, so it is still reported after being replaced by a
    // rename. For "/home/u/a.txt" the folder has 7 characters and the slash is skipped, so the
    // name starts at 8; for "/a.txt" the folder is the slash itself and the name starts at 1.
    targets_.push_back(std::make_unique<Target>(Target{descriptor, watched, folder ? "" : path.substr(watched.size() + (watched == "/" ? 0 : 1))}));
    if (folder && recursive) add_folder_tree(path);
    return {};
}

// Every folder below, not through links.
void FsWatch::add_folder_tree(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || entry->d_type != DT_DIR) continue;
        const std::string child = folder + "/" + name;
        const int descriptor = inotify_add_watch(inotify_, child.c_str(), folder_events | IN_ONLYDIR | IN_DONT_FOLLOW);
        // A subfolder that cannot be watched is passed over and does not fail the start.
        if (descriptor < 0) continue;
        targets_.push_back(std::make_unique<Target>(Target{descriptor, child, ""}));
        add_folder_tree(child);
    }
    closedir(listing);
}

void FsWatch::read_events(std::vector<std::string>& changed) {
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
        const ssize_t length = read(inotify_, buffer, sizeof buffer);
        if (length <= 0) return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Records vary in length: a 16-byte header, then a name padded with zeros. With a
            // padded name of 16 bytes the next record starts 32 bytes on.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? std::string(event->name) : "";
            for (const auto& target : targets_) {
                if (target->descriptor != event->wd) continue;
                // Files wanted in the same folder share one descriptor, so a name that does not
                // match moves on to the next target. Events on the folder itself carry no name and
                // are dropped for such targets.
                if (!target->only_name.empty() && name != target->only_name) continue;
                const std::string path = name.empty() ? target->folder : target->folder + "/" + name;
                if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
                if (recursive_ && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                    const int descriptor =
                        inotify_add_watch(inotify_, path.c_str(), folder_events | IN_ONLYDIR | IN_DONT_FOLLOW);
                    if (descriptor >= 0) targets_.push_back(std::make_unique<Target>(Target{descriptor, path, ""}));
                }
                // Leaving the loop is required, not just quicker: the push_back above may have
                // moved the list that it walks.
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
            // Rounded up, so 0.4 ms left waits 1 ms; rounding down would give a timeout of 0 and
            // poll would spin until the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, left));
        }
        const int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno == EINTR) continue;
        // A wake-up ends the thread at once, and changes still waiting for their deadline are not
        // reported.
        if (ready < 0 || (fds[1].revents & POLLIN)) return;
        if (ready > 0) {
            const bool first = changed.empty();
            read_events(changed);
            // Only the first change of a batch sets the deadline. With a delay of 200 ms, changes
            // at 0 and 150 ms go out together at 200 ms.
            if (first && !changed.empty()) deadline = Clock::now() + delay_;
        }
        if (!changed.empty() && Clock::now() >= deadline) {
            on_change_(std::move(changed));
            // An empty list is what makes the next change count as the first one and poll wait
            // without a limit.
            changed.clear();
        }
    }
}

}  // namespace varnok::shell
