#include "commands/facilities/app_facility.hpp"

#include "context/built_in.hpp"
#include "core/command_table.hpp"

namespace varnok::shell {
namespace {

Result<Json> name(app::CommandCall&) { return Json(context::product_name); }
Result<Json> version(app::CommandCall&) { return Json(context::version); }
Result<Json> identifier(app::CommandCall&) { return Json(context::identifier); }
Result<Json> bundle_type(app::CommandCall&) { return Json(nullptr); }
Result<Json> supports_multiple_windows(app::CommandCall&) { return Json(true); }

}  // namespace

void register_app_facility(app::CommandTable& facilities) {
    facilities.add("plugin:app|name", app::Runs::sync, name);
    facilities.add("plugin:app|version", app::Runs::sync, version);
    facilities.add("plugin:app|identifier", app::Runs::sync, identifier);
    facilities.add("plugin:app|bundle_type", app::Runs::sync, bundle_type);
    facilities.add("plugin:app|supports_multiple_windows", app::Runs::sync, supports_multiple_windows);
}

}  // namespace varnok::shell
