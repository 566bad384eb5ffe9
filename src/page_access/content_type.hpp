#pragma once
// The content type of a served page file, from its request path and content.

#include <string>
#include <string_view>

namespace varnok::page_access {

// SVG by its path; else a type recognised from the content's signature (an
// HTML document, a font, an image); else by the extension after the last ".".
std::string content_type_for(std::string_view path, std::string_view content);

}  // namespace varnok::page_access
