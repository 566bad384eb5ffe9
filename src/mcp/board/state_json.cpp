#include "mcp/board/state_json.hpp"

#include "mcp/text/json_text.hpp"

#include <algorithm>
#include <string>

namespace varnok::mcp {
namespace {

// What an open list or object is to the file's records.
enum class Place { record, record_list, held_value, inside_value };

struct Open {
    Place place;
    size_t levels = 0;  // the most levels nested below it so far, itself included
    std::string key;    // its last key read, for an object
};

bool names(const std::vector<std::string_view>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Follows the reader's events and discards each held value as it ends nested too deep.
class HeldValueFilter {
public:
    explicit HeldValueFilter(const RecordFrame& frame) : frame_(frame) {}

    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::key: open_.back().key = parsed.get<std::string>(); return true;
            case Json::parse_event_t::object_start: open_.push_back(Open{place_of(true), 0, {}}); return true;
            case Json::parse_event_t::array_start: open_.push_back(Open{place_of(false), 0, {}}); return true;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end: return close();
            case Json::parse_event_t::value: return true;
        }
        return true;
    }

private:
    Place place_of(bool object) const {
        if (open_.empty()) return object ? Place::record : Place::held_value;
        const Open& parent = open_.back();
        switch (parent.place) {
            case Place::record:
                if (open_.size() == 1 && !object && names(frame_.record_lists, parent.key)) return Place::record_list;
                if (open_.size() == 1 && object && names(frame_.records, parent.key)) return Place::record;
                return Place::held_value;
            case Place::record_list: return object ? Place::record : Place::held_value;
            default: return Place::inside_value;
        }
    }

    bool close() {
        const Open closed = std::move(open_.back());
        open_.pop_back();
        const size_t levels = closed.levels + 1;
        if (closed.place == Place::held_value && levels > deepest_value) return false;
        if (!open_.empty()) open_.back().levels = std::max(open_.back().levels, levels);
        return true;
    }

    const RecordFrame& frame_;
    std::vector<Open> open_;
};

// The reader removes a discarded object from its parent, and a discarded list from a parent list, but
// leaves a discarded list in a parent object.
void drop_discarded_members(Json& record) {
    if (!record.is_object()) return;
    for (auto it = record.begin(); it != record.end();) it = it->is_discarded() ? record.erase(it) : std::next(it);
}

}  // namespace

Result<Json> parse_state_json(std::string_view text, const RecordFrame& frame) {
    HeldValueFilter filter(frame);
    auto value = parse_json_kept(text, [&](int depth, Json::parse_event_t event, Json& parsed) {
        return filter(depth, event, parsed);
    });
    if (!value) return value;
    if (value->is_discarded()) return fail("nests deeper than " + std::to_string(deepest_value) + " levels");
    drop_discarded_members(*value);
    if (!value->is_object()) return value;
    for (auto& [key, member] : value->items()) {
        if (names(frame.records, key)) drop_discarded_members(member);
        if (names(frame.record_lists, key) && member.is_array()) {
            for (Json& record : member) drop_discarded_members(record);
        }
    }
    return value;
}

}  // namespace varnok::mcp
