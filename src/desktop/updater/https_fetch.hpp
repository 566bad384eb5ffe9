#pragma once
// HTTPS transfers for the updater, each run by `varnok --https-transfer` in a
// process of its own (transfer/), so the TLS libraries never load into this one.

#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace varnok::shell::desktop {

struct HttpsOptions {
    // A file of certificate authorities to trust instead of the system's;
    // empty for the system's.
    std::string certificate_authorities;
    uint64_t largest_body;
    // The program with the transfer mode: this very one, even when a package
    // upgrade has replaced its file on the disk.
    std::string transfer_program = "/proc/self/exe";
};

struct DownloadObserver {
    // Once, before the first bytes: the body's length when the server gave it.
    std::function<void(std::optional<uint64_t>)> started;
    // Each block of bytes as it arrives.
    std::function<void(uint64_t)> received;
};

// A small document, whole.
Result<std::string> fetch_text(const std::string& url, const HttpsOptions& options);

// Streams the body into the open file `fd`.
Result<void> download_to(const std::string& url, int fd, const HttpsOptions& options, const DownloadObserver& observer);

}  // namespace varnok::shell::desktop
