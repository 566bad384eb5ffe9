/*
 * Reads the small file beside the program and accepts its text only when it equals a known kind.
 * The process-wide answer is worked out on the first call and kept.
 */
#include "core/install_kind.hpp"

#include "platform/executable_path.hpp"

#include <array>
#include <fstream>
#include <string_view>

namespace varnok::core {
namespace {

constexpr std::array<std::string_view, 3> known_kinds = {"deb", "rpm", "appimage"};

// More than any kind's name with its line end: a longer file names none.
constexpr std::streamsize bytes_read = 16;

}  // namespace

std::optional<std::string> read_install_kind(const std::string& folder) {
    std::ifstream file(folder + "/" + install_kind_file, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(bytes_read, '\0');
    file.read(text.data(), bytes_read);
    // A shorter file ends the read early, so the text is cut to the bytes that came.
    text.resize(static_cast<size_t>(file.gcount()));
    // Drops one line feed: "deb\n" matches, "deb\r\n" does not.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    for (auto kind : known_kinds) {
        if (text == kind) return std::string(kind);
    }
    return std::nullopt;
}

const std::optional<std::string>& install_kind() {
    static const std::optional<std::string> kind = []() -> std::optional<std::string> {
        auto program = platform::executable_path();
        if (!program) return std::nullopt;
        // Cuts the path at its last slash: "/opt/app/program" gives "/opt/app".
        return read_install_kind(program->substr(0, program->rfind('/')));
    }();
    return kind;
}

}  // namespace varnok::core
