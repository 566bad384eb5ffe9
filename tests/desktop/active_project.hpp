#pragma once
// A state root whose project "alpha", with the given board file, is the one a start opens.

#include "support/temp_dir.hpp"

#include <sys/stat.h>

#include <string>

namespace varnok::shell::desktop {

inline void make_active_project(const testing::TempDir& root, const std::string& board) {
    mkdir((root / "projects").c_str(), 0755);
    mkdir((root / "projects/alpha").c_str(), 0755);
    testing::write_file(root / "projects/alpha/board.json", board);
    testing::write_file(root / "active.json", R"({"activeProjectId":"alpha"})");
}

}  // namespace varnok::shell::desktop
