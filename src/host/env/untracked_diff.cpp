/*
 * Shows files git does not track as a diff by copying them into a throw-away folder and having git
 * read the copies. untracked_diff makes that folder, copies the files and the attributes files
 * that bear on them, then tries one batch over an index of its own; when git refuses the batch,
 * each file gets a run to itself. Listing the files and sorting them by size and line count are
 * separate entry points a caller can use beforehand. The folder goes away with its
 * ScratchDirectory object, on failures too.
 */
#include "host/env/untracked_diff.hpp"

#include "base/os_error.hpp"
#include "host/env/card_git.hpp"
#include "host/env/state_layout.hpp"
#include "host/env/state_root.hpp"
#include "host/env/worktree_copy.hpp"
#include "platform/files_beneath.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

namespace varnok::env {
namespace {

struct GitOutput {
    std::string stdout_text;
    int status = 0;
    // Set when the output was stopped at the limit; all_at_once then pays no heed to the status.
    bool cut = false;
};

// A folder of our own below the state root for the throw-away index, the list of paths and the
// copies of the files, removed with everything in it. Not in the temporary folder: the agent can
// write there, and could put a list or an index of its own in place of ours before git reads it.
class ScratchDirectory {
public:
    static Result<ScratchDirectory> make(const std::string& state_root) {
        auto base = created_directory(throwaway_directory(state_root));
        if (!base) return fail("git: " + base.error());
        std::string pattern = *base + "/untracked-XXXXXX";
        // mkdtemp writes the chosen letters over the X's in place, so the pattern is the folder's
        // path afterwards. The folder is open to its owner only.
        if (::mkdtemp(pattern.data()) == nullptr) return fail("git: " + os_failure(*base, errno));
        return ScratchDirectory(std::move(pattern));
    }
    // The emptied path tells the other object's destructor to remove nothing. Without it, handing
    // the object out of make could delete the folder still in use.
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

// git in the worktree's repository, reading the files from our copies of them.
struct GitOnCopy {
    // Both references must outlive this object; the copy's path is its own.
    const std::string& state_root;
    const std::string& worktree;
    std::string copy;

    Result<GitOutput> operator()(const std::vector<std::string>& args, const platform::EnvChanges& changes = {},
                                 size_t stdout_limit = 0) const {
        auto finished = run_git_on_copy(state_root, worktree, copy, args, changes, stdout_limit);
        if (!finished) return finished.failure();
        return GitOutput{std::move(finished->stdout_text), finished->code, finished->stdout_cut};
    }
};

// The files that were copied, and those a link on their way kept from being read.
struct CopiedFiles {
    std::vector<std::string> files;
    std::vector<std::string> not_readable;
};

// The attributes files git reads to tell how it shows the files: those of the folders on their way.
std::set<std::string> attributes_files(const std::vector<std::string>& files) {
    // For "a/b/c.txt" the set holds ".gitattributes", "a/.gitattributes" and "a/b/.gitattributes".
    // Being a set, it names a folder shared by many files once.
    std::set<std::string> attributes = {".gitattributes"};
    for (const std::string& file : files) {
        for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
            attributes.insert(file.substr(0, slash) + "/.gitattributes");
        }
    }
    return attributes;
}

// The files copied below `copy` for git to read, with the attributes files that say how git shows them.
Result<CopiedFiles> copy_for_git(const std::string& worktree, const std::string& copy,
                                 const std::vector<std::string>& paths) {
    auto from = platform::open_folder(worktree);
    if (!from) return fail("git: " + from.error());
    // mkdir fails when the folder exists, so the copies start in an empty one.
    if (::mkdir(copy.c_str(), 0700) != 0) return fail("git: " + os_failure(copy, errno));
    auto into = platform::open_folder(copy);
    if (!into) return fail("git: " + into.error());
    CopiedFiles copied;
    for (const std::string& path : paths) {
        auto outcome = copy_beneath(from->get(), into->get(), path);
        if (!outcome) return fail("git: " + outcome.error());
        // A path with any other outcome goes into neither list and is absent from the diff.
        if (*outcome == CopyOutcome::copied) copied.files.push_back(path);
        if (*outcome == CopyOutcome::behind_link) copied.not_readable.push_back(path);
    }
    const std::set<std::string> listed(copied.files.begin(), copied.files.end());
    for (const std::string& attributes : attributes_files(copied.files)) {
        // An attributes file that is itself untracked was copied above. The others are there for
        // git to consult and stay out of copied.files, so they do not show up in the diff.
        if (listed.contains(attributes)) continue;
        auto outcome = copy_beneath(from->get(), into->get(), attributes);
        if (!outcome) return fail("git: " + outcome.error());
    }
    return copied;
}

Result<void> write_whole(const std::string& path, const std::string& text) {
    // O_EXCL makes the open fail if something already has this name, a link included, instead of
    // writing into it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail("git: " + os_failure(path, errno));
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // The error is kept before close can overwrite errno. A write that returns 0 sets no
            // errno, so EIO stands in for it.
            const int error = count < 0 ? errno : EIO;
            ::close(fd);
            return fail("git: " + os_failure(path, error));
        }
        written += static_cast<size_t>(count);
    }
    ::close(fd);
    return {};
}

// The slower way, with one git run per file and the texts joined in the order of the paths. `git
// diff --no-index` exits with 1 when the sides differ, which is the normal case here, so the
// status is not tested.
Result<UntrackedDiff> one_by_one(const GitOnCopy& git, const std::vector<std::string>& paths, size_t limit) {
    UntrackedDiff diff;
    for (const std::string& path : paths) {
        const size_t left = limit == 0 ? 0 : limit - diff.text.size();
        auto added = git({"diff", "--no-index", "--", "/dev/null", path}, {}, left);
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
Result<std::optional<UntrackedDiff>> all_at_once(const GitOnCopy& git, const ScratchDirectory& scratch,
                                                   const std::vector<std::string>& paths, size_t limit) {
    std::string pathspecs;
    // Each path ends in a NUL, as --pathspec-file-nul expects, so a line feed in a name does no
    // harm. Passing them in a file also keeps a long list clear of the limit on argument length.
    for (const std::string& path : paths) pathspecs += path + '\0';
    const std::string list = scratch.path() + "/paths";
    auto written = write_whole(list, pathspecs);
    if (!written) return written.failure();
    // No file has this name yet, so git starts from an empty index: the diff shows just these
    // files, and the repository's own index stays as it is.
    const platform::EnvChanges index = {{"GIT_INDEX_FILE", scratch.path() + "/index"}};
    // --intent-to-add enters the paths without their content, which makes the plain `git diff`
    // below show them as new files. Names are taken literally, so one like "*.c" stands for
    // itself.
    auto added = git(
        {"--literal-pathspecs", "add", "--intent-to-add", "--pathspec-from-file=" + list, "--pathspec-file-nul"}, index);
    if (!added) return added.failure();
    // A git that ran and refused gives an empty optional, which sends diff_of_copies to
    // one_by_one; a failure to run git at all is returned as a failure.
    if (added->status != 0) return std::optional<UntrackedDiff>();
    auto diff = git({"diff"}, index, limit);
    if (!diff) return diff.failure();
    if (!diff->cut && diff->status != 0) return std::optional<UntrackedDiff>();
    return std::optional<UntrackedDiff>(UntrackedDiff{.text = std::move(diff->stdout_text), .cut = diff->cut});
}

Result<UntrackedDiff> diff_of_copies(const GitOnCopy& git, const ScratchDirectory& scratch,
                                     const std::vector<std::string>& files, size_t limit) {
    // Can be empty although untracked_diff was given paths, when none of them was copied.
    if (files.empty()) return UntrackedDiff{};
    auto batch = all_at_once(git, scratch, files, limit);
    if (!batch) return batch.failure();
    if (*batch) return std::move(**batch);
    return one_by_one(git, files, limit);
}

// A regular file below the worktree (a folder handle), opened beneath it: nothing for anything
// else, a link anywhere on the way included.
struct OpenedFile {
    platform::UniqueFd fd;
    std::uintmax_t size = 0;
};

std::optional<OpenedFile> open_regular_file(int worktree, const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe. The type
    // and size are then asked of the open handle, so they belong to the very file that is read
    // later.
    auto file = platform::open_below(worktree, path, O_RDONLY | O_NONBLOCK, path);
    struct stat status;
    if (!file || ::fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return OpenedFile{std::move(*file), static_cast<std::uintmax_t>(status.st_size)};
}

// The lines of a file as git counts them: a last line without a line feed counts too.
// Nothing when it cannot be read.
std::optional<std::uintmax_t> line_count(int fd) {
    std::uintmax_t lines = 0;
    // Starting as a line feed makes an empty file count 0 lines. "a\nb" has one line feed and ends
    // in "b", so it counts 2; "a\n" counts 1.
    char last = '\n';
    char buffer[65536];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        lines += static_cast<std::uintmax_t>(std::count(buffer, buffer + count, '\n'));
        last = buffer[count - 1];
    }
    return lines + (last == '\n' ? 0 : 1);
}

}  // namespace

Result<std::vector<std::string>> untracked_files(const std::string& state_root, const std::string& worktree) {
    // -z gives the names unquoted and NUL-separated, the form listed_files takes apart.
    auto listing = run_git_at(state_root, worktree, {"ls-files", "--others", "--exclude-standard", "-z"});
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
        // git lists an untracked nested repository as a folder with a trailing "/", which is no
        // file to show: "a.txt", NUL, "sub/", NUL gives "a.txt" alone.
        if (!path.empty() && path.back() != '/') paths.emplace_back(path);
        start = end + 1;
    }
    return paths;
}

std::optional<std::uintmax_t> regular_file_size(const std::string& worktree, const std::string& path) {
    auto folder = platform::open_folder(worktree);
    if (!folder) return std::nullopt;
    auto file = open_regular_file(folder->get(), path);
    if (!file) return std::nullopt;
    return file->size;
}

// A file exactly at a limit is still within it. The size is tested first, so a file too large in
// bytes is not read for its lines and has no line count in the result.
SizedFiles split_by_limits(const std::string& worktree, const std::vector<std::string>& paths, FileLimits limits) {
    SizedFiles sized;
    auto folder = platform::open_folder(worktree);
    for (const std::string& path : paths) {
        const auto file = folder ? open_regular_file(folder->get(), path) : std::nullopt;
        if (!file) {
            // What cannot be opened as a regular file is not judged here and stays in the list; if
            // the worktree itself cannot be opened, that goes for all the paths.
            sized.within.push_back(path);
        } else if (file->size > limits.bytes) {
            sized.too_large.push_back({path, file->size, std::nullopt});
        } else if (const auto lines = line_count(file->fd.get()); lines && *lines > limits.lines) {
            sized.too_large.push_back({path, file->size, lines});
        } else {
            sized.within.push_back(path);
        }
    }
    return sized;
}

Result<UntrackedDiff> untracked_diff(const std::string& state_root, const std::string& worktree,
                                     const std::vector<std::string>& paths, size_t limit) {
    if (paths.empty()) return UntrackedDiff{};
    auto scratch = ScratchDirectory::make(state_root);
    if (!scratch) return scratch.failure();
    // "files" lies beside the "index" and "paths" that all_at_once writes, so a copied file of
    // either name cannot clash with them.
    const GitOnCopy git{state_root, worktree, scratch->path() + "/files"};
    auto copied = copy_for_git(worktree, git.copy, paths);
    if (!copied) return copied.failure();
    auto diff = diff_of_copies(git, *scratch, copied->files, limit);
    if (!diff) return diff.failure();
    diff->not_readable = std::move(copied->not_readable);
    return diff;
}

}  // namespace varnok::env
