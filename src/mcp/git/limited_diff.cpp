/*
 * Narrows a diff in passes: --raw names the changed files, a size lookup rules out the big ones,
 * --numstat rules out those with too many changed lines, and only what is left is fetched as text,
 * up to the room given. The files ruled out collect in too_large, which is both part of the result
 * and the exclusion list of the next git run, so the order of the passes matters. Untracked files
 * take a shorter path, as the env helpers split and diff them. A failed step returns its failure
 * in place of a partial diff.
 */
#include "mcp/git/limited_diff.hpp"

#include "host/env/card_git.hpp"

#include <map>
#include <string_view>

namespace varnok::mcp {
namespace {

// Splits git's -z output into its fields.
std::vector<std::string_view> nul_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Stopping at the end of the text means a closing NUL adds no empty last field: "a\0\0b\0"
    // gives "a", "" and "b". The fields are views into `text`, which must outlive them.
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos) end = text.size();
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

struct ChangedFile {
    char status = 'M';
    std::string path;  // the new path of a rename or copy
};

// `git diff --raw -z`: ":<modes> <ids> <status>\0<path>\0", a rename or copy with a second path.
std::vector<ChangedFile> parse_raw(std::string_view text) {
    const auto fields = nul_fields(text);
    std::vector<ChangedFile> files;
    for (size_t i = 0; i + 1 < fields.size() && fields[i].starts_with(':');) {
        const std::string_view head = fields[i];
        // Only the first letter counts: a rename comes as "R087", its similarity score attached,
        // and gives 'R'.
        const char status = head.substr(head.rfind(' ') + 1).front();
        const bool paired = status == 'R' || status == 'C';
        // A rename needs two paths after its header; if the second is not there, parsing stops
        // with the files found so far.
        if (paired && i + 2 >= fields.size()) break;
        files.push_back({status, std::string(fields[i + (paired ? 2 : 1)])});
        i += paired ? 3 : 2;
    }
    return files;
}

// `git diff --numstat -z`: lines added and removed per path ("-" for a binary file, counted as none).
std::map<std::string, std::uintmax_t> parse_numstat(std::string_view text) {
    const auto fields = nul_fields(text);
    std::map<std::string, std::uintmax_t> lines;
    auto number = [](std::string_view digits) {
        std::uintmax_t value = 0;
        for (char c : digits) {
            // The "-" of a binary file ends here as 0, so such a file can be ruled out by its size
            // but not by its lines.
            if (c < '0' || c > '9') return std::uintmax_t{0};
            value = value * 10 + static_cast<std::uintmax_t>(c - '0');
        }
        return value;
    };
    for (size_t i = 0; i < fields.size() && !fields[i].empty();) {
        const std::string_view field = fields[i];
        const size_t first_tab = field.find('\t');
        // With no first tab, npos + 1 wraps to 0 and this search is harmless; the check below
        // covers both tabs.
        const size_t second_tab = field.find('\t', first_tab + 1);
        if (first_tab == std::string_view::npos || second_tab == std::string_view::npos) break;
        // Added and removed lines are summed: "12\t3\tsrc/a.cpp" counts as 15.
        const std::uintmax_t count =
            number(field.substr(0, first_tab)) + number(field.substr(first_tab + 1, second_tab - first_tab - 1));
        const std::string_view path = field.substr(second_tab + 1);
        // A rename or copy has an empty path here, then the old and the new path.
        if (path.empty() && i + 2 < fields.size()) lines[std::string(fields[i + 2])] = count;
        else lines[std::string(path)] = count;
        // A rename spans three fields, "5\t1\t", the old path and the new one. It is filed under
        // the new path, the same key parse_raw() uses.
        i += path.empty() ? 3 : 1;
    }
    return lines;
}

// `git ls-tree -l -z`: "<mode> <type> <id> <size>\t<path>\0", the size "-" for what is not a file.
std::map<std::string, std::uintmax_t> parse_tree_sizes(std::string_view text) {
    std::map<std::string, std::uintmax_t> sizes;
    for (const std::string_view line : nul_fields(text)) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        std::string_view head = line.substr(0, tab);
        while (!head.empty() && head.front() == ' ') head.remove_prefix(1);
        // Git pads the size with spaces on its left, so the text after the last space is the size
        // alone.
        const std::string_view size = head.substr(head.rfind(' ') + 1);
        if (size.empty() || size.find_first_not_of("0123456789") != std::string_view::npos) continue;
        sizes[std::string(line.substr(tab + 1))] = std::stoull(std::string(size));
    }
    return sizes;
}

// Runs git with the same root, worktree and revisions each time, so that the passes of
// limited_diff() compare the same things. It keeps references, so the constructor's arguments must
// outlive it.
class DiffRun {
public:
    DiffRun(const std::string& root, const std::string& worktree, const std::vector<std::string>& revisions)
        : root_(root), worktree_(worktree), revisions_(revisions) {}

    // git diff <options> <revisions> -- <every path but those left out>.
    Result<platform::Finished> operator()(const std::vector<std::string>& options,
                                          const std::vector<env::LargeFile>& left_out = {}, size_t limit = 0) const {
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), options.begin(), options.end());
        // Past this marker a revision that begins with "-" is not read as an option, and the "--"
        // below keeps paths and revisions apart.
        args.push_back("--end-of-options");
        args.insert(args.end(), revisions_.begin(), revisions_.end());
        args.push_back("--");
        // `literal` makes characters such as * or [ in a file name stand for themselves. With
        // nothing but exclusions given, git starts from every path.
        for (const auto& file : left_out) args.push_back(":(exclude,literal)" + file.path);
        auto finished = env::run_git_at(root_, worktree_, args, {}, limit);
        if (!finished) return finished.failure();
        // A run cut at its limit may also end with a code other than zero; its text is still
        // wanted, so that is not a failure.
        if (finished->code != 0 && !finished->stdout_cut) return fail("git diff in " + worktree_ + ": " + finished->stderr_text);
        return finished;
    }

    Result<std::string> text_of(const std::vector<std::string>& args) const {
        auto finished = env::run_git_at(root_, worktree_, args);
        if (!finished) return finished.failure();
        if (finished->code != 0) return fail("git " + args.front() + " in " + worktree_ + ": " + finished->stderr_text);
        return std::move(finished->stdout_text);
    }

    const std::string& worktree() const { return worktree_; }

private:
    const std::string& root_;
    const std::string& worktree_;
    const std::vector<std::string>& revisions_;
};

// The size of each changed file that is a regular file now (a deleted one has none), as the
// review reads it.
std::map<std::string, std::uintmax_t> sizes_in_worktree(const std::string& worktree, const std::vector<ChangedFile>& files) {
    std::map<std::string, std::uintmax_t> sizes;
    for (const auto& file : files) {
        if (const auto size = env::regular_file_size(worktree, file.path)) sizes[file.path] = *size;
    }
    return sizes;
}

// Deleted files are not asked for, as the commit's tree does not hold them. If all were deleted,
// no path follows "--" and git lists the top of the tree; the extra entries do no harm, because
// the caller looks sizes up by changed path.
Result<std::map<std::string, std::uintmax_t>> sizes_at(const DiffRun& run, const std::string& commit,
                                                       const std::vector<ChangedFile>& files) {
    std::vector<std::string> args = {"ls-tree", "-l", "-z", "--end-of-options", commit, "--"};
    for (const auto& file : files) {
        if (file.status != 'D') args.push_back(file.path);
    }
    auto listing = run.text_of(args);
    if (!listing) return listing.failure();
    return parse_tree_sizes(*listing);
}

}  // namespace

Result<LimitedDiff> limited_diff(const std::string& state_root, const std::string& worktree,
                                 const std::vector<std::string>& revisions, const SizesFrom& sizes_from, size_t room) {
    const DiffRun run(state_root, worktree, revisions);
    auto raw = run({"--raw", "-z"});
    if (!raw) return raw.failure();
    const auto files = parse_raw(raw->stdout_text);
    LimitedDiff diff;
    if (files.empty()) return diff;

    auto sizes = sizes_from.commit ? sizes_at(run, *sizes_from.commit, files) : sizes_in_worktree(worktree, files);
    if (!sizes) return sizes.failure();
    for (const auto& file : files) {
        const auto size = sizes->find(file.path);
        // A file without a known size passes on to the line count, and one exactly at the limit is
        // still shown.
        if (size != sizes->end() && size->second > env::review_file_limits.bytes) {
            diff.too_large.push_back({file.path, size->second, std::nullopt});
        }
    }
    if (diff.too_large.size() < files.size()) {
        auto numstat = run({"--numstat", "-z"}, diff.too_large);
        if (!numstat) return numstat.failure();
        for (const auto& [path, lines] : parse_numstat(numstat->stdout_text)) {
            if (lines <= env::review_file_limits.lines) continue;
            const auto size = sizes->find(path);
            // A deleted file can get here by its removed lines alone; having no size, it is listed
            // with 0.
            diff.too_large.push_back({path, size == sizes->end() ? 0 : size->second, lines});
        }
    }
    // Both cases end without text, but only leftover files count as cut: with three changed files
    // and room 0, one too large gives cut = true, all three too large give false. Room 0 must not
    // reach the run below, since 0 is also the limit the earlier passes use by default.
    if (diff.too_large.size() == files.size() || room == 0) {
        diff.cut = room == 0 && diff.too_large.size() < files.size();
        return diff;
    }
    auto text = run({}, diff.too_large, room);
    if (!text) return text.failure();
    diff.text = std::move(text->stdout_text);
    diff.cut = text->stdout_cut;
    return diff;
}

Result<LimitedDiff> limited_untracked_diff(const std::string& state_root, const std::string& worktree, size_t room) {
    auto untracked = env::untracked_files(state_root, worktree);
    if (!untracked) return untracked.failure();
    auto sized = env::split_by_limits(worktree, *untracked, env::review_file_limits);
    LimitedDiff diff;
    diff.too_large = std::move(sized.too_large);
    // Tested before the room, so that cut is not set when there was no text to show anyway.
    if (sized.within.empty()) return diff;
    if (room == 0) {
        diff.cut = true;
        return diff;
    }
    auto added = env::untracked_diff(state_root, worktree, sized.within, room);
    if (!added) return added.failure();
    diff.text = std::move(added->text);
    diff.not_readable = std::move(added->not_readable);
    diff.cut = added->cut;
    return diff;
}

}  // namespace varnok::mcp
