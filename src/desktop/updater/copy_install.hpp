#pragma once
// Putting a verified release in place of the running copy. Each step that
// can fail comes before the one rename that swaps the new copy in, so a
// failure leaves the running copy whole.

#include "base/result.hpp"

#include <string>

namespace varnok::shell::desktop {

// An unpacked copy: the artefact is a gzip'd tar of the copy's folder's
// contents. It is unpacked beside the folder that holds `executable`, then the
// two folders are swapped. Answers the executable to start next.
Result<std::string> install_unpacked_copy(const std::string& artefact, const std::string& executable);

// A single-file copy (an AppImage): the artefact is the new file, copied
// beside `file` and renamed over it. Answers the file to start next.
Result<std::string> install_single_file(const std::string& artefact, const std::string& file);

}  // namespace varnok::shell::desktop
