#pragma once
// The kind of package this copy was installed from. The packaging step writes
// it into a file beside the program, so the same build serves the unpackaged
// release and every package; an unpackaged copy has no such file.

#include <optional>
#include <string>

namespace varnok::core {

// The file's name, beside the program.
inline constexpr const char* install_kind_file = "install-kind";

// "deb", "rpm" or "appimage" as the file in `folder` names it; none when the
// file is missing or names no kind we know.
std::optional<std::string> read_install_kind(const std::string& folder);

// This process's install kind: the file beside the running program, read once.
const std::optional<std::string>& install_kind();

}  // namespace varnok::core
