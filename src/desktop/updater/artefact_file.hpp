#pragma once
// A downloaded artefact on disk: a private file (mode 0600) in a private
// folder, removed when the object goes, whatever happened to it.

#include "base/result.hpp"

#include <string>

namespace varnok::shell::desktop {

class ArtefactFile {
public:
    // A new empty file in `directory`, which is created 0700 when missing and
    // must be a real folder of ours.
    static Result<ArtefactFile> create(const std::string& directory);

    ArtefactFile(ArtefactFile&& other) noexcept;
    ArtefactFile& operator=(ArtefactFile&&) = delete;
    ~ArtefactFile();

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    ArtefactFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};

}  // namespace varnok::shell::desktop
