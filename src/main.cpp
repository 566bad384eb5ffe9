// The mode switch: "--mcp" as the first argument serves MCP on standard input
// and output; "--https-transfer" runs one of the desktop's HTTPS transfers;
// anything else starts the desktop application. The desktop and the transfer
// live in libraries of their own, so no mode loads another's libraries.

#include "mcp/serve_stdio.hpp"
#include "platform/environment.hpp"
#include "transfer/protocol.hpp"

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

// Runs `entry` of the library beside the executable; `what` names it in a failure.
int run_library(const char* library_name, const char* entry, const char* what, int argc, char** argv) {
    const std::string library = directory_of_executable() + "/" + library_name;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "could not load %s: %s\n", what, dlerror());
        return 1;
    }
    auto run = reinterpret_cast<int (*)(int, char**)>(dlsym(handle, entry));
    if (!run) {
        std::fprintf(stderr, "could not load %s: %s\n", what, dlerror());
        return 1;
    }
    return run(argc, argv);
}

int program_entry(int argc, char** argv) {
    // The environment copy is taken here, before any thread exists.
    varnok::platform::Environment::process();
    if (argc > 1 && std::strcmp(argv[1], "--mcp") == 0) return serve_mcp();
    if (argc > 1 && std::strcmp(argv[1], varnok::transfer::mode_argument) == 0) {
        return run_library(varnok::transfer::library, varnok::transfer::entry, "the HTTPS transfer", argc, argv);
    }
    return run_library(desktop_library, desktop_entry, "the desktop application", argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return program_entry(argc, argv); }
