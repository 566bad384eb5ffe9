#pragma once
// Branch names that agents hand over reach git as arguments, so only names git
// itself would take for a branch pass: nothing that reads as an option, a
// revision expression or a path trick.

#include "base/result.hpp"

#include <string_view>

namespace varnok::mcp {

// The rules of `git check-ref-format --branch`: no leading "-", not "HEAD", no
// control characters, blanks or any of ~^:?*[\, no "..", "@{" or "//", no
// component that begins with "." or ends with ".lock", no leading or trailing
// "/", no trailing ".", and not "@" alone (a revision for HEAD, though git
// would make such a branch).
bool is_branch_name(std::string_view name);

// `what` ("A base", "A branch") names the value in the refusal. The value is judged
// as it will be written. A name git would take but that holds white space or a
// character that draws nothing is refused too: shown, it could pass for another
// branch ("main" and "main" with a no-break space after it), and a person would
// approve work that then lands there.
Result<void> check_branch(std::string_view what, std::string_view value);

// A base, given: not blank, and a branch name.
Result<void> check_base(std::string_view base);

}  // namespace varnok::mcp
