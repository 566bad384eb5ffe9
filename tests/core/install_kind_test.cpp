/*
 * Writes a stamp file into a fresh temporary folder for each row and compares the kind read back
 * from it. A trailing line end is accepted, while blanks, capitals, a second line or an unknown
 * kind give none.
 */
#include "core/install_kind.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

TEST(InstallKind, IsTheKnownKindTheFileBesideTheProgramNames) {
    struct Case {
        const char* what;
        std::optional<std::string> content;  // none: no file
        std::optional<std::string> kind;
    };
    const Case cases[] = {
        {"an unpackaged copy", std::nullopt, std::nullopt},
        {"a .deb's stamp", "deb\n", "deb"},
        {"without its line end", "rpm", "rpm"},
        {"an AppImage's stamp", "appimage\n", "appimage"},
        {"an empty file", "", std::nullopt},
        {"a kind this system has no package for", "nsis\n", std::nullopt},
        {"another case", "DEB\n", std::nullopt},
        {"blanks around it", " deb \n", std::nullopt},
        {"a second line", "deb\nrpm\n", std::nullopt},
        {"a long file that begins with a kind", "deb" + std::string(100, ' '), std::nullopt},
    };
    for (const auto& test : cases) {
        TempDir folder;
        // The row without content leaves the folder empty, which is a different case from a file
        // of no bytes; both must read as no kind.
        if (test.content) write_file(folder / core::install_kind_file, *test.content);
        EXPECT_EQ(core::read_install_kind(folder.path()), test.kind) << test.what;
    }
}

}  // namespace
}  // namespace varnok::testing
