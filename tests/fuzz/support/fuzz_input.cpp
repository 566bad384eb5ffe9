#include "support/fuzz_input.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace varnok::fuzzing {
namespace {

void write_all_or_die(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written <= 0) {
            std::perror("fuzz input");
            std::abort();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

std::pair<std::string_view, std::string_view> first_line(std::string_view text) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return {text, {}};
    return {text.substr(0, end), text.substr(end + 1)};
}

int readable_file(std::string_view bytes) {
    const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    write_all_or_die(fd, bytes);
    lseek(fd, 0, SEEK_SET);
    return fd;
}

void write_whole_file(const char* path, std::string_view bytes) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path);
        std::abort();
    }
    write_all_or_die(fd, bytes);
    ::close(fd);
}

}  // namespace varnok::fuzzing
