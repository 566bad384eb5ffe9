/*
 * Gives tests a scratch directory that lasts as long as its object, and whole-file reading and
 * writing.
 */
#include "support/temp_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace varnok::testing {

TempDir::TempDir() {
    char pattern[] = "/tmp/varnok-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& content, int mode) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    // The temporary stream has closed by now, and chmod sets the mode whatever the umask.
    chmod(path.c_str(), mode);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace varnok::testing
