/*
 * Builds the file name expected for a version and install kind, and compares it with the one named
 * in a signature's trusted comment. The comment proves something only once its signature has been
 * verified.
 */
#include "desktop/updater/release_artefact.hpp"

#include <optional>

namespace varnok::shell::desktop {
namespace {

constexpr std::string_view file_field = "file:";

// The value of the comment's "file:" field; none when it has none or more than one.
std::optional<std::string_view> signed_file(std::string_view comment) {
    // Given "timestamp:1\tfile:a.tar.gz", the first field is passed over and the second yields
    // "a.tar.gz". The view points into the comment.
    std::optional<std::string_view> file;
    while (true) {
        const size_t tab = comment.find('\t');
        const std::string_view field = comment.substr(0, tab);
        if (field.starts_with(file_field)) {
            // Two names would leave it open which one counts, so neither is taken.
            if (file) return std::nullopt;
            file = field.substr(file_field.size());
        }
        if (tab == std::string_view::npos) return file;
        comment.remove_prefix(tab + 1);
    }
}

}  // namespace

std::string artefact_name(std::string_view version, std::string_view install_kind) {
    // Any kind other than "appimage" gets the archive suffix.
    const std::string_view suffix = install_kind == "appimage" ? ".AppImage" : ".tar.gz";
    return "varnok-" + std::string(version) + std::string(suffix);
}

Result<void> check_signed_artefact(std::string_view trusted_comment, std::string_view artefact) {
    const auto file = signed_file(trusted_comment);
    if (!file) return fail("the signature does not name the release it signs");
    if (*file != artefact) {
        return fail("the signature is for " + std::string(*file) + ", not for " + std::string(artefact));
    }
    return {};
}

}  // namespace varnok::shell::desktop
