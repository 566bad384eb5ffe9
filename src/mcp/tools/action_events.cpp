/*
 * Handles three requests that end as an event in the session's log: a review comment, a command
 * window and a change to a card's ticket or base. Each tool reads its arguments, finds the card,
 * checks the values and only then files one event, so a refused call leaves nothing in the log.
 * The answer is a receipt built from what was filed; it says nothing about what the app has done
 * with it.
 */
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/git/branch_name.hpp"
#include "mcp/session/event_log.hpp"
#include "mcp/text/unicode_text.hpp"
#include "mcp/tools/action_tools.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace varnok::mcp {
namespace {

constexpr std::string_view unusable_line =
    "line is the number the diff shows for the quoted line — count it from the @@ header if you have to.";

std::string written_note(std::string_view own_sentence) {
    return "Written to the log. " + std::string(LOG_PICKUP_NOTE) + std::string(own_sentence);
}

// Reads a whole decimal integer with optional white space around it: " +12 " gives 12, while
// "+-3", "12a", an empty text and a number too large for 64 bits give nothing.
std::optional<int64_t> integer_of_text(std::string_view text) {
    text = trim_white_space(text);
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    // from_chars takes a "-" but no "+", and a sign alone or a second sign is no number.
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// Takes the line as a number or as text holding one, since either may arrive in the JSON. Other
// types, null included, give nothing, which the caller turns into a refusal.
std::optional<int64_t> comment_line(const Json& line) {
    // Has to come before the is_number_integer test, which is true for unsigned values too. A
    // value above the signed maximum is clamped to it instead of wrapping to a negative number.
    if (line.is_number_unsigned()) {
        return static_cast<int64_t>(std::min<uint64_t>(line.get<uint64_t>(), std::numeric_limits<int64_t>::max()));
    }
    if (line.is_number_integer()) return line.get<int64_t>();
    if (line.is_number_float()) {
        // The conversion truncates; a number that would not fit (NaN too) is no line.
        const double number = line.get<double>();
        // Written as a negated range because NaN fails both comparisons and so ends up refused.
        // The upper bound is 2^63, which itself no longer fits and is therefore excluded. A value
        // such as 12.9 passes and becomes 12.
        if (!(number >= -9.2233720368547758e18 && number < 9.2233720368547758e18)) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (line.is_string()) return integer_of_text(line.get_ref<const std::string&>());
    return std::nullopt;
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace

Result<Json> add_review_comment(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, CommentArgs);
    if (!args) return args.failure();
    auto card = target_card(context, args->text("id"));
    if (!card) return card.failure();
    // The repo must be one the card spans, compared exactly; the refusal lists the ones that would
    // do.
    const std::string repo = *args->text("repo");
    const std::vector<std::string> spanned = string_list(key_value(*card, "repos"));
    if (std::find(spanned.begin(), spanned.end(), repo) == spanned.end()) {
        return fail(key_text(*card, "title") + " does not span " + repo + ". It spans: " + joined(spanned));
    }
    // Trimming serves only this test. The quoted line is filed as it was given, with its
    // indentation.
    if (is_blank(*args->text("context"))) {
        return fail(
            "A comment is anchored by the line it quotes, so it needs one. Copy the line out of get_diff without the "
            "leading + or -.");
    }
    if (is_blank(*args->text("body"))) return fail("A comment with nothing in it says nothing.");
    const auto line = comment_line(args->value("line"));
    if (!line) return fail(std::string(unusable_line));

    // The id is made here, so the answer can name the comment without hearing back from the app.
    const std::string comment_id = new_id();
    const std::string card_id = key_text(*card, "id");
    Json event = Json::object();
    event["type"] = "comment";
    event["id"] = comment_id;
    event["repo"] = repo;
    event["file"] = *args->text("file");
    event["context"] = *args->text("context");
    event["line"] = *line;
    event["body"] = *args->text("body");
    // Works out whose log file_event will write to. The event names its card only when that log is
    // not the card's own: a comment from the assistant carries "task", one from the card's own
    // session does not.
    const bool own_log = context.role != Role::assistant && !context.task.empty();
    if ((own_log ? context.task : std::string("assistant")) != card_id) event["task"] = card_id;
    auto filed = file_event(context, event);
    if (!filed) return filed.failure();

    Json answer = Json::object();
    answer["comment"] = comment_id;
    answer["task"] = card_id;
    answer["status"] = "open";
    answer["note"] = written_note(
        " It lands in the review pane unsent. Whether it reaches the card's agent is the human's to decide.");
    return answer;
}

Result<Json> run_in_window(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, WindowArgs);
    if (!args) return args.failure();
    // A window belongs to a card: the app reads window events from a card's own
    // log only, so one filed without a card would be asked for and never started.
    if (context.task.empty()) {
        return fail(
            "This is not running against a card, so there is no card for a window to belong to, and nothing would "
            "start it. Run the line in this turn instead.");
    }
    auto card = find_card(context, context.task);
    if (!card) return card.failure();
    if (key_text(*card, "column") == "done") {
        return fail(key_text(*card, "title") +
                    " is in Done. Its worktree exists only for the length of this turn and goes when the turn ends, so "
                    "there is nowhere here for a line that outlives it to run.");
    }
    if (is_blank(*args->text("command"))) return fail("A window with no line in it does nothing.");
    if (is_blank(*args->text("name"))) {
        return fail(
            "The window needs a name. It is the window's identity: starting the same name again replaces what is in "
            "it, which is what makes a second run a restart.");
    }
    // The event carries no card id; the card is the one whose log it is filed in.
    Json event = Json::object();
    event["type"] = "window";
    event["name"] = *args->text("name");
    event["command"] = *args->text("command");
    auto filed = file_event(context, event);
    if (!filed) return filed.failure();

    Json answer = Json::object();
    answer["window"] = *args->text("name");
    answer["status"] = "asked for";
    answer["note"] = written_note(
        " Varnok starts the line in a tmux window and it outlives this turn. Nothing waits for it and nothing reads "
        "what it prints — the window is where that is read, and the human can open it from the card.");
    return answer;
}

Result<Json> set_task_fields(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, FieldsArgs);
    if (!args) return args.failure();
    if (context.task.empty()) return fail("This is not running against a card, so there is none to read.");
    auto card = find_card(context, context.task);
    if (!card) return card.failure();
    const auto ticket = args->text("ticket");
    const auto base = args->text("base");
    // One of the two is enough. A base has to pass check_base before anything is filed, while a
    // ticket's text goes in as it came.
    if (!ticket && !base) return fail("Nothing to write. Pass a ticket, a base, or both.");
    if (base) {
        auto checked = check_base(*base);
        if (!checked) return checked.failure();
    }
    Json event = Json::object();
    event["type"] = "fields";
    // Tells the caller which fields were filed. With both given it reads ["base","ticket"], and a
    // field that was not passed appears neither here nor in the event.
    Json wrote = Json::array();
    if (base) wrote.push_back("base");
    if (ticket) {
        event["ticket"] = *ticket;
        wrote.push_back("ticket");
    }
    if (base) event["base"] = *base;
    auto filed = file_event(context, event);
    if (!filed) return filed.failure();

    Json answer = Json::object();
    answer["task"] = key_text(*card, "id");
    answer["wrote"] = std::move(wrote);
    answer["note"] = written_note(
        " On a card that has started, a base moves where the work lands and leaves the fork point alone, so the diff "
        "stays what it was.");
    return answer;
}

}  // namespace varnok::mcp
