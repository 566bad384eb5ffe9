// Verifying a release's signature: a 100 MB artefact, hashed in blocks as the
// updater does before anything is unpacked.
#include "desktop/updater/minisign.hpp"

#include "signing.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace varnok;

constexpr size_t artefact_bytes = 100 * 1000 * 1000;

// The process id in the name keeps two runs at the same time off each other's file; the caller
// removes it.
std::string make_artefact() {
    std::string path = "/tmp/varnok-verify-bench-" + std::to_string(getpid());
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (size_t written = 0; written < artefact_bytes; written += block.size()) {
        // The size is no multiple of 1 MiB, so the last write is cut: 95 full blocks make
        // 99,614,720 bytes and the 96th adds the remaining 385,280.
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), artefact_bytes - written)));
    }
    return path;
}

void BM_VerifyArtefact100MB(benchmark::State& state) {
    const std::string path = make_artefact();
    const auto keys = release::new_key_pair();
    auto key = shell::desktop::parse_public_key(release::base64(release::public_key_file(keys)));
    auto signature = shell::desktop::parse_signature(release::base64(release::signature_file(keys, path, "bench")));
    // SkipWithError does not return from the function, but once it is called the loop below runs
    // no iteration, so an empty key or signature is never dereferenced.
    if (!key || !signature) state.SkipWithError("could not make the signature");
    for (auto _ : state) {
        auto verified = shell::desktop::verify_file(*key, *signature, path);
        if (!verified) state.SkipWithError(verified.error().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * artefact_bytes));
    struct rusage usage;
    // The peak covers the process's whole life, including the making and signing of the artefact
    // above. Linux gives it in KiB, hence the division by 1024.
    getrusage(RUSAGE_SELF, &usage);
    // Both the signer and the verifier read the file in 1 MiB blocks.
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    unlink(path.c_str());
}
BENCHMARK(BM_VerifyArtefact100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
