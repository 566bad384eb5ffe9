#pragma once
// The pages' file-system facility ("plugin:fs|<command>"). Every path passes
// the calling window's scope first; bytes travel as arrays of numbers. The
// commands run in order on the event loop's thread, so a page's writes land
// in the order it made them; only "read" of an open file runs on a worker, as
// it may take long.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell {

void register_fs_facility(core::CommandTable& facilities);

}  // namespace varnok::shell
