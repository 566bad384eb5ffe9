#pragma once
// A state root with one project made of real board files (tests/fuzz/mcp/project), for the MCP
// server's fuzz targets: made once per process, put back as it was after each input.

#include "mcp/session/context.hpp"
#include "support/temp_dir.hpp"

#include <string>

namespace varnok::fuzzing {

class ProjectFixture {
public:
    ProjectFixture();

    // A session of that role in the project; `task` is its own card (empty for none).
    mcp::McpContext session(mcp::Role role, const std::string& task = "") const;
    // A file of the project by name (board.json, project.json, events/...) or, for active.json, of the state root.
    std::string path(const std::string& name) const;
    // The project's files as they came, and no event logs.
    void restore() const;

private:
    testing::TempDir root_;
    std::string project_;
};

// The role a fuzz input names ("task", "assistant", "action"); a task session for anything else.
mcp::Role role_named(std::string_view name);

}  // namespace varnok::fuzzing
