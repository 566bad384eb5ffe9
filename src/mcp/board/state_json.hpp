#pragma once
// board.json and project.json read as the app reads them: a value of one of their
// records that nests lists and objects more than deepest_value levels deep is held
// aside by the app, and left out here with its key (an entry of a list of records,
// when that entry nests so deep). The rest of the file stays readable however deep
// such a value nests, and nothing read keeps more levels than the writers can take.

#include "base/json.hpp"
#include "base/result.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace varnok::mcp {

// The most levels one value of a record may nest, as the app reads it.
inline constexpr size_t deepest_value = 100;

// The members of a file's top object that hold its records: lists of records, and single records.
// Every other member is a value of the top object's own record.
struct RecordFrame {
    std::vector<std::string_view> record_lists;
    std::vector<std::string_view> records;
};

inline const RecordFrame board_records{{"tasks"}, {"assistant"}};
inline const RecordFrame project_records{{"repos", "actions", "columns"}, {}};

// The file's value with the values the app holds aside left out; fails with the reader's fault
// text, or when the whole file is one value nested too deep.
Result<Json> parse_state_json(std::string_view text, const RecordFrame& frame);

}  // namespace varnok::mcp
