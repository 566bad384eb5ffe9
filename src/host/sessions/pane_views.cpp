/*
 * Attaches terminal views to a pane's output and detaches them by id. Detaching walks both tables
 * and takes each table's lock before the output locks inside it.
 */
#include "host/sessions/pane_views.hpp"

#include "base/json.hpp"
#include "host/event_emitter.hpp"
#include "host/sessions/pane_tables.hpp"
#include "host/sessions/view_sender.hpp"

namespace varnok::host {

Result<void> attach_view(PaneOutput& output, const std::string& id, const EventEmitter& emitter) {
    const std::string name = "pty:" + id;
    // Checked before anything is emitted or added, so a refused id leaves the output as it was.
    if (!is_valid_event_name(name)) return fail("invalid event name: " + name);
    std::lock_guard guard(output.lock);
    emitter.emit(name, Json(buffered_text(output)));
    // Only the emitter's address is kept, so the emitter must outlive this entry.
    output.views.push_back(View{id, &emitter});
    return {};
}

void detach_view(const std::string& id) {
    for (PaneTable* table : {&sessions(), &windows()}) {
        std::lock_guard guard(table->lock);
        for (auto& [name, pane] : table->entries) {
            auto& output = *pane.handle.output;
            std::lock_guard output_guard(output.lock);
            std::erase_if(output.views, [&](const View& view) { return view.id == id; });
        }
    }
}

}  // namespace varnok::host
