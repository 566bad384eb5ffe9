// The MCP server as an agent reaches it: the input's first line names the session's role (task,
// assistant, action), the rest is what the agent writes, read line by line and answered against
// a project of real board files. The card "3f2a9c1e" is a task or action session's own card.

#include "mcp/project_fixture.hpp"
#include "mcp/serve_stdio.hpp"
#include "support/fuzz_input.hpp"

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace varnok;
    static const fuzzing::ProjectFixture project;
    static const int replies = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto [role_line, requests] = fuzzing::first_line(fuzzing::as_text(data, size));
    const mcp::Role role = fuzzing::role_named(role_line);
    const int lines = fuzzing::readable_file(requests);
    (void)mcp::serve_lines(project.session(role, role == mcp::Role::assistant ? "" : "3f2a9c1e"), lines, replies);
    ::close(lines);
    project.restore();
    return 0;
}
