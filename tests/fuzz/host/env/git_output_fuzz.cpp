// What git prints, as the readers of its output take it: any bytes decoded as UTF-8 with
// replacements (every run's output), the untracked files of `ls-files -z`, and a merge base
// trimmed of its white space.

#include "base/utf8.hpp"
#include "host/env/untracked_diff.hpp"
#include "mcp/text/unicode_text.hpp"
#include "support/fuzz_input.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace varnok;
    const std::string_view output = fuzzing::as_text(data, size);
    const std::string decoded = utf8_lossy(output);
    if (!is_valid_utf8(decoded)) std::abort();
    for (const std::string& path : env::listed_files(output)) {
        if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) std::abort();
    }
    if (mcp::trim_white_space(decoded).size() > decoded.size()) std::abort();
    return 0;
}
