/*
 * Reads the board's state files and the session's event log and hands them to the tools as JSON
 * values or lists of names. Text loaded here comes through read_text_file; the board and the
 * project then pass a parser that leaves out values nested too deep, while active.json and the log
 * lines take the plain one. The repo, action and column lookups each start from read_project, and
 * a card is looked for on the board before the log. Failures travel up as Result, except in
 * project_columns and read_active, which fall back to defaults.
 */
#include "mcp/board/readers.hpp"

#include "base/os_error.hpp"
#include "host/env/state_layout.hpp"
#include "mcp/board/board_index.hpp"
#include "mcp/board/state_json.hpp"
#include "mcp/board/values.hpp"
#include "mcp/session/event_log.hpp"
#include "mcp/text/json_text.hpp"
#include "platform/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace varnok::mcp {

Result<std::string> read_text_file(const std::string& path) {
    // A FIFO in the file's place does not hold the server.
    const auto file = platform::open_regular_file(path, O_RDONLY);
    if (!file) return fail(platform::regular_file_failure(path, errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return fail(os_failure(path, errno));
    // Read straight into the text, sized from the file and grown if it grows meanwhile.
    std::string text(std::min<size_t>(static_cast<size_t>(status.st_size), largest_file) + 1, '\0');
    size_t filled = 0;
    // The end is where read() returns 0, not where fstat put it, since the size may have changed
    // by then. The spare byte lets that last read happen without growing the buffer: a 10-byte
    // file gets 11 bytes, and once 10 are filled the next read asks for 1 and gets 0.
    for (;;) {
        if (filled == text.size()) {
            // The buffer stops growing at largest_file + 1 bytes, so it is full at this point only
            // for a file past the limit; one of exactly largest_file bytes still loads.
            if (filled > largest_file) return fail(os_failure(path, EFBIG));
            text.resize(std::min(text.size() * 2, largest_file + 1));
        }
        const ssize_t count = ::read(file.get(), text.data() + filled, text.size() - filled);
        // A signal that arrives before any data is not a failure of the file, so the same read is
        // tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail(os_failure(path, errno));
        if (count == 0) break;
        filled += static_cast<size_t>(count);
    }
    text.resize(filled);
    return text;
}

namespace {

Result<Json> read_json_file(const std::string& path) {
    auto text = read_text_file(path);
    if (!text) return text.failure();
    auto value = parse_json(*text);
    // The failure from read_text_file already carries the path; the parser sees only text, so its
    // message gets the path here.
    if (!value) return fail(path + ": " + value.error());
    return value;
}

// The frame names the top-level members that hold records, which decides where the nesting limit
// starts counting.
Result<Json> read_state_file(const std::string& path, const RecordFrame& frame) {
    auto text = read_text_file(path);
    if (!text) return text.failure();
    auto value = parse_state_json(*text, frame);
    if (!value) return fail(path + ": " + value.error());
    return value;
}

std::vector<Json> array_elements(const Json& value) {
    if (!value.is_array()) return {};
    return std::vector<Json>(value.begin(), value.end());
}

// Keeps file order. An entry that is not an object reads as empty text, so it matches neither
// "review" nor "approved".
std::vector<std::string> custom_columns_after(const Json& columns, std::string_view after) {
    std::vector<std::string> ids;
    for (const Json& column : columns) {
        if (key_text(column, "after") == after) ids.push_back(key_text(column, "id"));
    }
    return ids;
}

}  // namespace

Result<Json> read_board(const McpContext& context) {
    return read_state_file(env::board_file(context.project), board_records);
}

Result<Json> read_project(const McpContext& context) {
    return read_state_file(env::project_file(context.project), project_records);
}

Result<std::vector<std::string>> board_card_ids(const McpContext& context) {
    auto board = BoardIndex::read(context, {"id"});
    if (!board) return board.failure();
    std::vector<std::string> ids;
    ids.reserve(board->size());
    for (size_t i = 0; i < board->size(); ++i) ids.push_back(key_text(board->summary(i), "id"));
    return ids;
}

Result<std::vector<Json>> project_repos(const McpContext& context) {
    auto project = read_project(context);
    if (!project) return project.failure();
    const Json& repos = key_value(*project, "repos");
    // A missing repo list is a failure, whereas project_actions turns a missing "actions" into an
    // empty list.
    if (!repos.is_array()) return fail("This project names no repos.");
    return array_elements(repos);
}

Result<std::vector<std::string>> repo_names(const McpContext& context) {
    auto repos = project_repos(context);
    if (!repos) return repos.failure();
    return field_strings(*repos, "name");
}

Result<Json> find_repo(const McpContext& context, std::string_view name) {
    auto repos = project_repos(context);
    if (!repos) return repos.failure();
    for (const Json& repo : *repos) {
        // With two repos of the same name the first in the file wins.
        if (key_text(repo, "name") == name) return repo;
    }
    return fail("This project has no repo called " + std::string(name) + ". It has: " +
                joined(field_strings(*repos, "name")));
}

Result<std::vector<std::string>> project_actions(const McpContext& context) {
    auto project = read_project(context);
    if (!project) return project.failure();
    return field_strings(array_elements(key_value(*project, "actions")), "name");
}

std::string worktree_dir(const McpContext& context, std::string_view card_id, std::string_view repo) {
    return env::card_worktree(context.project, card_id, repo);
}

// Cuts the last two parts off the project path: "/s/projects/p1" becomes "/s/projects", then "/s".
// The path must not end in a slash, or the first cut would remove only that slash.
std::string worktrees_root(const McpContext& context) {
    if (context.project.empty()) return context.home;
    const std::string projects = context.project.substr(0, context.project.find_last_of('/'));
    return projects.substr(0, projects.find_last_of('/'));
}

// When the project cannot be read, the six built-in columns are still returned. A custom "qa"
// placed after "review" comes out between "review" and "approved".
std::vector<std::string> project_columns(const McpContext& context) {
    auto project = read_project(context);
    Json columns = project ? key_value(*project, "columns") : Json();
    if (!columns.is_array()) columns = Json::array();
    std::vector<std::string> ids = {"backlog", "ready", "development", "review"};
    for (auto& id : custom_columns_after(columns, "review")) ids.push_back(std::move(id));
    ids.push_back("approved");
    for (auto& id : custom_columns_after(columns, "approved")) ids.push_back(std::move(id));
    ids.push_back("done");
    std::vector<std::string> unique;
    for (auto& id : ids) {
        // The first place of an id is the one kept, so a custom column called "review" after
        // "approved" adds nothing. The search runs before the move, while the id still holds its
        // text.
        if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(std::move(id));
    }
    return unique;
}

Result<std::optional<Json>> find_filed_card(const McpContext& context, std::string_view id) {
    auto path = own_log_path(context);
    if (!path) return std::optional<Json>();  // a session without a log has filed nothing
    struct stat status {};
    // Checked before reading so that a log that does not exist yet means nothing was filed, not a
    // read failure.
    if (::stat(path->c_str(), &status) != 0) return std::optional<Json>();
    auto text = read_text_file(*path);
    if (!text) return text.failure();
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        // A last line without a newline runs to the end of the text; start then lands one past the
        // size and the loop ends.
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto parsed = parse_json(line);
        // A line that does not parse is passed over, so one half-written line does not hide the
        // events after it.
        if (!parsed) continue;
        const Json& event = key_value(*parsed, "varnok");
        if (key_text(event, "type") == "create" && key_text(event, "id") == id) return std::optional<Json>(event);
    }
    return std::optional<Json>();
}

// A card found only in the log is still a failure, but with a message of its own, so the caller
// can tell "try again soon" from "no such card". Once the board holds the card, the log is not
// consulted.
Result<Json> find_card(const McpContext& context, std::string_view id) {
    auto board = BoardIndex::read(context, {"id"});
    if (!board) return board.failure();
    for (size_t i = 0; i < board->size(); ++i) {
        if (key_text(board->summary(i), "id") == id) return board->card(i);
    }
    auto filed = find_filed_card(context, id);
    if (!filed) return filed.failure();
    if (*filed) {
        return fail("Task " + std::string(id) + " is " + key_text(**filed, "title") +
                    ". It was filed to the log. The board has not read it yet. Try again in a moment.");
    }
    return fail("No card with ID " + std::string(id) + " exists on this board.");
}

Json read_active(const std::string& home) {
    auto active = read_json_file(env::active_file(home));
    return active ? std::move(*active) : Json::object();
}

}  // namespace varnok::mcp
