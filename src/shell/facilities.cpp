/*
 * Passes one command table through five facility registrars in turn, so that the commands they
 * add, such as plugin:process|exit, can be looked up in one place.
 */
#include "shell/facilities.hpp"

#include "shell/app_facility.hpp"
#include "shell/event_facility.hpp"
#include "shell/fs_facility.hpp"
#include "shell/path_facility.hpp"
#include "shell/process_facility.hpp"

namespace varnok::shell {

void register_facilities(app::CommandTable& facilities) {
    register_process_facility(facilities);
    register_app_facility(facilities);
    register_event_facility(facilities);
    register_path_facility(facilities);
    register_fs_facility(facilities);
}

}  // namespace varnok::shell
