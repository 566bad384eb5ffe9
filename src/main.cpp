// The mode switch: "--mcp" as the first argument serves MCP on standard input
// and output; anything else starts the desktop application, which lives in a
// library of its own so the MCP mode never loads the desktop's libraries.

#include "mcp/serve_stdio.hpp"
#include "platform/environment.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* desktop_library = "libvarnok-desktop.so";
constexpr const char* desktop_entry = "varnok_run_app";

int serve_mcp() {
    auto served = varnok::mcp::serve_stdio();
    if (served) return 0;
    std::fprintf(stderr, "%s\n", served.error().c_str());
    return 1;
}

std::string directory_of_executable() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

int run_desktop(int argc, char** argv) {
    const std::string library = directory_of_executable() + "/" + desktop_library;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "could not load the desktop application: %s\n", dlerror());
        return 1;
    }
    auto run_app = reinterpret_cast<int (*)(int, char**)>(dlsym(handle, desktop_entry));
    if (!run_app) {
        std::fprintf(stderr, "could not load the desktop application: %s\n", dlerror());
        return 1;
    }
    return run_app(argc, argv);
}

int program_entry(int argc, char** argv) {
    // The environment copy is taken here, before any thread exists.
    varnok::platform::Environment::process();
    if (argc > 1 && std::strcmp(argv[1], "--mcp") == 0) return serve_mcp();
    return run_desktop(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return program_entry(argc, argv); }
