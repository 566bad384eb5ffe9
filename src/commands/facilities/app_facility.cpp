/*
 * Answers the pages' questions about the application with fixed values: three come from the
 * built-in context, the others are constants. No handler reads its call, so none of them can fail.
 */
#include "commands/facilities/app_facility.hpp"

#include "context/built_in.hpp"
#include "core/command_table.hpp"

namespace varnok::shell {
namespace {

Result<Json> name(core::CommandCall&) { return Json(context::product_name); }
Result<Json> version(core::CommandCall&) { return Json(context::version); }
Result<Json> identifier(core::CommandCall&) { return Json(context::identifier); }
// Null tells the page that there is no bundle type, which is an answer and not an error.
Result<Json> bundle_type(core::CommandCall&) { return Json(nullptr); }
Result<Json> supports_multiple_windows(core::CommandCall&) { return Json(true); }

}  // namespace

void register_app_facility(core::CommandTable& facilities) {
    facilities.add("plugin:app|name", core::Runs::sync, name);
    facilities.add("plugin:app|version", core::Runs::sync, version);
    facilities.add("plugin:app|identifier", core::Runs::sync, identifier);
    facilities.add("plugin:app|bundle_type", core::Runs::sync, bundle_type);
    facilities.add("plugin:app|supports_multiple_windows", core::Runs::sync, supports_multiple_windows);
}

}  // namespace varnok::shell
