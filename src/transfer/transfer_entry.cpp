// `varnok --https-transfer`: one transfer for the desktop program that started
// it, spoken as transfer/protocol.hpp says.

#include "platform/files_beneath.hpp"
#include "transfer/https_transfer.hpp"
#include "transfer/protocol.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

bool write_out(std::string_view bytes) {
    return varnok::platform::write_all(STDOUT_FILENO, bytes, "standard output").ok();
}

int failed(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

int run(int argc, char** argv) {
    // A transfer nobody reads any more ends with the program that asked for it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Started as /proc/self/exe, it would be listed as "exe".
    prctl(PR_SET_NAME, "varnok-transfer");
    if (argc != 5) return failed("usage: varnok --https-transfer URL LARGEST_BODY CERTIFICATE_AUTHORITIES");
    const auto largest_body = varnok::transfer::parse_count(argv[3]);
    if (!largest_body) return failed(std::string("not a byte count: ") + argv[3]);
    const varnok::transfer::HttpsRequest request{argv[2], argv[4], *largest_body};
    varnok::transfer::BodyReceiver receiver{
        [](std::optional<uint64_t> length) {
            write_out(varnok::transfer::length_line(length));
        },
        [](const char* data, size_t length) { return write_out({data, length}); }};
    auto done = varnok::transfer::https_transfer(request, receiver);
    return done ? 0 : failed(done.error());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int varnok_https_transfer(int argc, char** argv) {
    return run(argc, argv);
}
