#pragma once

namespace varnok::host {

// The table of terminal views.
class Ptys {};

}  // namespace varnok::host
