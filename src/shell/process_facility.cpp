/*
 * Adds the plugin:process|exit command, which checks its code argument and then asks the
 * application to exit with it.
 */
#include "shell/process_facility.hpp"

#include "app/application.hpp"
#include "app/command_table.hpp"

#include <limits>

namespace varnok::shell {
namespace {

Result<Json> exit_application(app::CommandCall& call) {
    const Json* code = call.args.value("code", true);
    if (code && !code->is_number_integer()) {
        call.args.reject("code", app::invalid_type(*code, "i32"));
    } else if (code && (code->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                        code->get<int64_t>() > std::numeric_limits<int32_t>::max())) {
        // 2147483648 is an integer but one above the int32_t maximum, so it is refused here before
        // the cast to int could change it.
        call.args.reject("code", "invalid value: " + app::describe_json_value(*code) + ", expected i32");
    }
    // The code may be used only past this point.
    if (call.args.failed()) return call.args.failure();
    call.app.request_exit(static_cast<int>(code->get<int64_t>()));
    return Json(nullptr);
}

}  // namespace

void register_process_facility(app::CommandTable& facilities) {
    facilities.add("plugin:process|exit", app::Runs::sync, exit_application);
}

}  // namespace varnok::shell
