#pragma once
// One HTTPS transfer: certificate verification always on, no other protocol,
// and no redirect to anything but HTTPS.

#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace varnok::transfer {

struct HttpsRequest {
    std::string url;
    // A file of certificate authorities to trust instead of the system's;
    // empty for the system's.
    std::string certificate_authorities;
    // A body longer than this stops the transfer, whatever length the server gave.
    uint64_t largest_body = 0;
};

struct BodyReceiver {
    // Once, before the first bytes (or at the end of an empty body): the
    // body's length when the server gave it.
    std::function<void(std::optional<uint64_t>)> started;
    // Each block of bytes as it arrives; answers false to stop the transfer.
    std::function<bool(const char*, size_t)> received;
};

Result<void> https_transfer(const HttpsRequest& request, const BodyReceiver& receiver);

}  // namespace varnok::transfer
