/*
 * Connects a page's terminal view to a running pane and carries input, size changes and closing to
 * it. pty_open finds the pane, attaches the view to its output and registers its terminal under
 * the view id; pty_write and pty_resize then need only that id, which they look up in the
 * application's view_table. A view therefore has two sides, the output attachment and the table
 * entry, and pty_close takes down both.
 */
#include "commands/sessions/view_commands.hpp"

#include "core/application.hpp"
#include "core/command_table.hpp"
#include "host/env/name_checks.hpp"
#include "host/sessions/pane_tables.hpp"
#include "host/sessions/pane_views.hpp"

namespace varnok::host {
namespace {

// Returns a copy of the handle, so the caller goes on using the pane after the table lock is
// released. Unlike a capture, a missing window is a failure here.
Result<PaneHandle> find_window(const std::string& window) {
    auto& table = windows();
    std::lock_guard guard(table.lock);
    if (auto checked = env::check_path_component("window name", window); !checked) return checked.failure();
    auto entry = table.entries.find(window);
    if (entry == table.entries.end()) return fail("no window: " + window);
    return entry->second.handle;
}

// The window wins when both are given; with neither there is nothing to attach to and the open
// fails.
Result<PaneHandle> pane_to_attach(const std::optional<std::string>& task, const std::optional<std::string>& window) {
    if (window) return find_window(*window);
    if (task) return find_session(*task);
    return fail("no session to attach to");
}

Result<Json> pty_open(core::CommandCall& call) {
    auto id = call.args.string("id");
    auto task = call.args.optional_string("task");
    auto window = call.args.optional_string("window");
    auto cols = call.args.u16("cols");
    auto rows = call.args.u16("rows");
    if (call.args.failed()) return call.args.failure();
    auto pane = pane_to_attach(task, window);
    if (!pane) return pane.failure();
    // The view's output goes only to the page that opened it: no other page knows its id.
    const auto& opener = call.app.events().window_emitter(std::string(call.window));
    if (auto attached = attach_view(*pane->output, id, opener); !attached) return attached.failure();
    // Applies the page's size to the pane's own terminal, so views attached to the same pane share
    // the size set last.
    if (auto resized = pane->terminal->resize(cols, rows); !resized) return resized.failure();
    // Comes last, so an open that fails while attaching or resizing adds no entry to view_table.
    call.app.state().view_table.register_view(id, pane->terminal);
    return Json(nullptr);
}

Result<Json> pty_write(core::CommandCall& call) {
    auto id = call.args.string("id");
    auto data = call.args.string("data");
    if (call.args.failed()) return call.args.failure();
    if (auto written = call.app.state().view_table.write(id, data); !written) return written.failure();
    return Json(nullptr);
}

Result<Json> pty_resize(core::CommandCall& call) {
    auto id = call.args.string("id");
    auto cols = call.args.u16("cols");
    auto rows = call.args.u16("rows");
    if (call.args.failed()) return call.args.failure();
    if (auto resized = call.app.state().view_table.resize(id, cols, rows); !resized) return resized.failure();
    return Json(nullptr);
}

Result<Json> pty_close(core::CommandCall& call) {
    auto id = call.args.string("id");
    if (call.args.failed()) return call.args.failure();
    // Output is detached before the table entry goes, so the detach has been done even when remove
    // reports a failure.
    detach_view(id);
    if (auto removed = call.app.state().view_table.remove(id); !removed) return removed.failure();
    return Json(nullptr);
}

}  // namespace

void register_view_commands(core::CommandTable& table) {
    using core::Runs;
    table.add("pty_open", Runs::sync, pty_open);
    table.add("pty_write", Runs::sync, pty_write);
    table.add("pty_resize", Runs::sync, pty_resize);
    table.add("pty_close", Runs::sync, pty_close);
}

}  // namespace varnok::host
