#include "platform/process_liveness.hpp"

#include "platform/executable_path.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace varnok::platform {
namespace {

std::string process_executable(pid_t pid) {
    char path[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), path, sizeof path);
    if (length <= 0) return {};
    std::string executable(path, static_cast<size_t>(length));
    // A program file replaced while it runs (a rebuild, an update) reads so.
    constexpr std::string_view deleted = " (deleted)";
    if (executable.size() > deleted.size() && executable.ends_with(deleted)) {
        executable.resize(executable.size() - deleted.size());
    }
    return executable;
}

// The first line of /proc/<pid>/stat, empty when the process is gone. Read with plain calls: the
// stream library would bring its locales into the MCP server's start.
std::string stat_line(pid_t pid) {
    const int file = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    std::string line;
    char chunk[1024];
    ssize_t got;
    while ((got = read(file, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) line.append(chunk, static_cast<size_t>(got));
    }
    ::close(file);
    return line.substr(0, line.find('\n'));
}

// The fields of /proc/<pid>/stat after the command name: "S ppid ...", empty when gone.
std::string stat_after_name(pid_t pid) {
    const std::string line = stat_line(pid);
    // The command name in parentheses may itself hold blanks and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) return {};
    return line.substr(close + 2);
}

pid_t parent_of(pid_t pid) {
    const std::string fields = stat_after_name(pid);
    if (fields.size() < 3) return 0;
    std::string_view rest(fields);
    rest.remove_prefix(2);  // "S " then the parent's id
    pid_t parent = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') break;
        parent = parent * 10 + (c - '0');
    }
    return parent;
}

std::vector<pid_t> children_of(const std::set<pid_t>& parents) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* entry = readdir(proc)) {
        pid_t pid;
        if (!parse_pid(entry->d_name, pid)) continue;
        if (parents.count(parent_of(pid))) children.push_back(pid);
    }
    closedir(proc);
    return children;
}

// A stop signal is only delivered once the process is next scheduled; until then it can still
// fork. Waits (briefly) until it shows as stopped, or is gone or a zombie.
void wait_until_stopped(pid_t pid) {
    for (int tries = 0; tries < 200; ++tries) {
        const std::string fields = stat_after_name(pid);
        if (fields.empty() || fields[0] == 'T' || fields[0] == 't' || fields[0] == 'Z' || fields[0] == 'X') return;
        usleep(1000);
    }
}

}  // namespace

bool parse_pid(std::string_view text, pid_t& pid) {
    if (text.empty() || text.size() > 9) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value <= 1) return false;
    pid = static_cast<pid_t>(value);
    return true;
}

bool pid_alive(std::string_view pid_text) {
    pid_t pid;
    if (!parse_pid(pid_text, pid)) return false;
    return kill(pid, 0) == 0 || errno == EPERM;
}

bool runs_our_executable(pid_t pid) {
    if (pid == getpid()) return true;
    auto ours = executable_path();
    if (!ours) return false;
    std::string_view own = *ours;
    constexpr std::string_view deleted = " (deleted)";
    if (own.ends_with(deleted)) own.remove_suffix(deleted.size());
    return process_executable(pid) == own;
}

void kill_tree(pid_t root) {
    if (root <= 1) return;
    // Stopped processes cannot fork, so the walk below sees the whole tree.
    std::set<pid_t> tree{root};
    kill(root, SIGSTOP);
    wait_until_stopped(root);
    for (bool grew = true; grew;) {
        grew = false;
        std::vector<pid_t> found;
        for (pid_t child : children_of(tree)) {
            if (tree.insert(child).second) {
                kill(child, SIGSTOP);
                found.push_back(child);
                grew = true;
            }
        }
        for (pid_t child : found) wait_until_stopped(child);
    }
    for (pid_t pid : tree) kill(pid, SIGKILL);
}

}  // namespace varnok::platform
