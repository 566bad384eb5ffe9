#include "mcp/project_fixture.hpp"

#include <filesystem>

namespace varnok::fuzzing {
namespace fs = std::filesystem;

ProjectFixture::ProjectFixture() : project_(root_ / "projects/p1") {
    fs::create_directories(project_ + "/events");
    restore();
}

mcp::McpContext ProjectFixture::session(mcp::Role role, const std::string& task) const {
    return mcp::McpContext{root_.path(), project_, project_ + "/events", task, role};
}

std::string ProjectFixture::path(const std::string& name) const {
    if (name == "active.json") return root_ / name;
    return project_ + "/" + name;
}

void ProjectFixture::restore() const {
    for (const char* name : {"board.json", "project.json"}) {
        fs::copy_file(std::string(FUZZ_PROJECT_FILES) + "/" + name, path(name), fs::copy_options::overwrite_existing);
    }
    std::error_code ignored;
    fs::remove(path("active.json"), ignored);
    for (const auto& log : fs::directory_iterator(project_ + "/events")) fs::remove(log.path(), ignored);
}

mcp::Role role_named(std::string_view name) {
    if (name == "assistant") return mcp::Role::assistant;
    if (name == "action") return mcp::Role::action;
    return mcp::Role::task;
}

}  // namespace varnok::fuzzing
