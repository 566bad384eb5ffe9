#include "core/application.hpp"

#include "context/permission_table.hpp"
#include "core/running_markers.hpp"

namespace varnok::core {

Application::Application(MainLoop& loop, std::string home_directory)
    : loop_(loop), fs_scope_(context::permission_table(), home_directory) {}

void Application::request_exit(std::optional<int> code) {
    if (cleanup_on_exit(*this, {RunEventKind::exit_requested, code})) return;
    loop_.quit(code.value_or(0));
}

bool cleanup_on_exit(Application& app, const RunEvent& event) {
    switch (event.kind) {
        case RunEventKind::exit_requested:
            // Closing the last window asks to exit without a code: the
            // application keeps running in the tray.
            return !event.code.has_value();
        case RunEventKind::exit:
            app.state().kids.kill_kids();
            clear_running_marker();
            return false;
    }
    return false;
}

}  // namespace varnok::core
