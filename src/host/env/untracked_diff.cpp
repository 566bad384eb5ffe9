#include "host/env/untracked_diff.hpp"

#include "base/os_error.hpp"
#include "host/env/card_git.hpp"
#include "platform/environment.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace varnok::env {
namespace {

struct GitOutput {
    std::string stdout_text;
    int status = 0;
    bool cut = false;
};

Result<GitOutput> run_git(const std::string& state_root, const std::string& worktree,
                          const std::vector<std::string>& args, const platform::EnvChanges& changes = {},
                          size_t stdout_limit = 0) {
    auto finished = run_git_at(state_root, worktree, args, changes, stdout_limit);
    if (!finished) return finished.failure();
    return GitOutput{std::move(finished->stdout_text), finished->code, finished->stdout_cut};
}

// A directory of our own for the throw-away index, removed with everything in it.
class ScratchDirectory {
public:
    static Result<ScratchDirectory> make() {
        const std::string base = platform::Environment::process().non_empty_text("TMPDIR").value_or("/tmp");
        std::string pattern = base + "/varnok-untracked-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return fail("git: " + os_failure(base, errno));
        return ScratchDirectory(std::move(pattern));
    }
    ScratchDirectory(ScratchDirectory&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    explicit ScratchDirectory(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

Result<void> write_whole(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail("git: " + os_failure(path, errno));
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : EIO;
            ::close(fd);
            return fail("git: " + os_failure(path, error));
        }
        written += static_cast<size_t>(count);
    }
    ::close(fd);
    return {};
}

Result<UntrackedDiff> one_by_one(const std::string& state_root, const std::string& worktree,
                                 const std::vector<std::string>& paths, size_t limit) {
    UntrackedDiff diff;
    for (const std::string& path : paths) {
        const size_t left = limit == 0 ? 0 : limit - diff.text.size();
        auto added = run_git(state_root, worktree, {"diff", "--no-index", "--", "/dev/null", path}, {}, left);
        if (!added) return added.failure();
        diff.text += added->stdout_text;
        if (added->cut) {
            diff.cut = true;
            break;
        }
    }
    return diff;
}

// Nothing when git refused the batch.
Result<std::optional<UntrackedDiff>> all_at_once(const std::string& state_root, const std::string& worktree,
                                                   const std::vector<std::string>& paths, size_t limit) {
    auto scratch = ScratchDirectory::make();
    if (!scratch) return scratch.failure();
    std::string pathspecs;
    for (const std::string& path : paths) pathspecs += path + '\0';
    const std::string list = scratch->path() + "/paths";
    auto written = write_whole(list, pathspecs);
    if (!written) return written.failure();
    const platform::EnvChanges index = {{"GIT_INDEX_FILE", scratch->path() + "/index"}};
    auto added = run_git(state_root, worktree,
                         {"--literal-pathspecs", "add", "--intent-to-add", "--pathspec-from-file=" + list,
                          "--pathspec-file-nul"},
                         index);
    if (!added) return added.failure();
    if (added->status != 0) return std::optional<UntrackedDiff>();
    auto diff = run_git(state_root, worktree, {"diff"}, index, limit);
    if (!diff) return diff.failure();
    if (diff->cut) return std::optional<UntrackedDiff>(UntrackedDiff{std::move(diff->stdout_text), true});
    if (diff->status != 0) return std::optional<UntrackedDiff>();
    return std::optional<UntrackedDiff>(UntrackedDiff{std::move(diff->stdout_text), false});
}

// The lines of a file as git counts them: a last line without a line feed counts too.
// Nothing when it cannot be read.
std::optional<std::uintmax_t> line_count(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::uintmax_t lines = 0;
    char last = '\n';
    char buffer[65536];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        lines += static_cast<std::uintmax_t>(std::count(buffer, buffer + count, '\n'));
        last = buffer[count - 1];
    }
    ::close(fd);
    return lines + (last == '\n' ? 0 : 1);
}

}  // namespace

Result<std::vector<std::string>> untracked_files(const std::string& state_root, const std::string& worktree) {
    auto listing = run_git(state_root, worktree, {"ls-files", "--others", "--exclude-standard", "-z"});
    if (!listing) return listing.failure();
    return listed_files(listing->stdout_text);
}

std::vector<std::string> listed_files(std::string_view nul_separated) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < nul_separated.size()) {
        size_t end = nul_separated.find('\0', start);
        if (end == std::string_view::npos) end = nul_separated.size();
        const std::string_view path = nul_separated.substr(start, end - start);
        if (!path.empty() && path.back() != '/') paths.emplace_back(path);
        start = end + 1;
    }
    return paths;
}

std::optional<std::uintmax_t> regular_file_size(const std::string& worktree, const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::path(worktree) / path;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    return size;
}

SizedFiles split_by_limits(const std::string& worktree, const std::vector<std::string>& paths, FileLimits limits) {
    SizedFiles sized;
    for (const std::string& path : paths) {
        const auto size = regular_file_size(worktree, path);
        if (!size) {
            sized.within.push_back(path);
        } else if (*size > limits.bytes) {
            sized.too_large.push_back({path, *size, std::nullopt});
        } else if (const auto lines = line_count(worktree + "/" + path); lines && *lines > limits.lines) {
            sized.too_large.push_back({path, *size, lines});
        } else {
            sized.within.push_back(path);
        }
    }
    return sized;
}

Result<UntrackedDiff> untracked_diff(const std::string& state_root, const std::string& worktree,
                                     const std::vector<std::string>& paths, size_t limit) {
    if (paths.empty()) return UntrackedDiff{};
    auto batch = all_at_once(state_root, worktree, paths, limit);
    if (!batch) return batch.failure();
    if (*batch) return std::move(**batch);
    return one_by_one(state_root, worktree, paths, limit);
}

}  // namespace varnok::env
