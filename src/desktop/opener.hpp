#pragma once
// Hands addresses and folders to the system's default applications.

#include <string>

namespace varnok::shell::desktop {

// Mail, telephone and web addresses, which the pages may open.
bool is_external_address(const std::string& uri);

// Opens with the default application, without waiting for it.
void open_with_default_application(const std::string& uri);

// Shows a folder in the program set up for folders, without waiting for it; false when none is.
bool show_folder(const std::string& folder_uri);

}  // namespace varnok::shell::desktop
