/*
 * Gathers the facilities' separate registrations into one call: the caller hands over a table and
 * each facility adds its own commands, resource closing coming with the fs facility.
 */
#include "commands/facilities/facilities.hpp"

#include "commands/facilities/app_facility.hpp"
#include "commands/facilities/event_facility.hpp"
#include "commands/facilities/fs_facility.hpp"
#include "commands/facilities/path_facility.hpp"
#include "commands/facilities/process_facility.hpp"

namespace varnok::shell {

void register_facilities(core::CommandTable& facilities) {
    register_process_facility(facilities);
    register_app_facility(facilities);
    register_event_facility(facilities);
    register_path_facility(facilities);
    register_fs_facility(facilities);
}

}  // namespace varnok::shell
