/*
 * Downloads one HTTPS address through libcurl and streams the body to a receiver. https_transfer
 * checks the address, sets up a handle and blocks in curl_easy_perform, during which curl calls
 * write_body for each piece that arrives. A Transfer on the stack links the two: the callback
 * counts bytes in it and leaves the reason there when it stops the download. The receiver's
 * started call comes before its first data, or after success if there was no body.
 */
#include "transfer/https_transfer.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace varnok::transfer {
namespace {

// Enough for a mirror or two, never a loop.
constexpr long redirects = 5;
// A server that does not answer within this is treated as down.
constexpr long connect_seconds = 30;
// A transfer that moves nothing for this long has stalled.
constexpr long stalled_seconds = 60;

// Holds references only, so the request and the receiver must outlive the transfer; they do, as
// the call that owns it blocks until curl is done.
struct Transfer {
    Transfer(const HttpsRequest& request, const BodyReceiver& receiver, CURL* curl)
        : request(request), receiver(receiver), curl(curl) {}
    const HttpsRequest& request;
    const BodyReceiver& receiver;
    CURL* curl;
    bool started = false;
    uint64_t total = 0;
    std::optional<std::string> refusal;  // why the transfer was stopped by us
};

std::string too_large(const HttpsRequest& request) {
    return "the download is larger than " + std::to_string(request.largest_body) + " bytes";
}

void start(Transfer& transfer) {
    if (transfer.started) return;
    transfer.started = true;
    // Stays at -1 when the server announced no length, and the receiver is then told nothing
    // rather than 0.
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.receiver.started(length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt);
}

size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Counted before the piece is passed on: with a limit of 100 and two pieces of 60, the total
    // becomes 120 and the receiver has seen only the first 60.
    transfer.total += length;
    // A server that gave no length, or a wrong one, is stopped here.
    if (transfer.total > transfer.request.largest_body) {
        transfer.refusal = too_large(transfer.request);
        // Any count other than the length handed in makes curl abort the transfer.
        return 0;
    }
    start(transfer);
    if (transfer.receiver.received(data, length)) return length;
    transfer.refusal = "the download could not be passed on";
    return 0;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

CurlHandle new_handle() {
    static std::once_flag initialised;
    // The global set-up must happen once before handles are used, and call_once makes threads that
    // arrive together wait for it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlHandle(curl_easy_init(), curl_easy_cleanup);
}

void configure(Transfer& transfer, char* error_buffer) {
    CURL* curl = transfer.curl;
    curl_easy_setopt(curl, CURLOPT_URL, transfer.request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, redirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!transfer.request.certificate_authorities.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, transfer.request.certificate_authorities.c_str());
    }
    // Lets curl refuse an announced length that is too large before the body arrives; write_body
    // covers the bytes that really come.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.request.largest_body));
    // A status of 400 or above becomes an error; otherwise the server's error page would reach the
    // receiver as the download.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for its timeouts, which does not go well with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_seconds);
    // Together with the next option: less than 1 byte per second over 60 seconds ends the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stalled_seconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "varnok-updater");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
}

}  // namespace

Result<void> https_transfer(const HttpsRequest& request, const BodyReceiver& receiver) {
    if (!request.url.starts_with("https://")) return fail("refused an address that is not HTTPS: " + request.url);
    auto curl = new_handle();
    if (!curl) return fail("could not start an HTTPS transfer");
    Transfer transfer{request, receiver, curl.get()};
    char error_buffer[CURL_ERROR_SIZE] = "";
    configure(transfer, error_buffer);
    const CURLcode code = curl_easy_perform(transfer.curl);
    if (code == CURLE_OK) {
        start(transfer);  // an empty body still starts
        return {};
    }
    // Checked first, because curl itself reports a stop by write_body only as a general write
    // error.
    if (transfer.refusal) return fail(*transfer.refusal);
    if (code == CURLE_FILESIZE_EXCEEDED) return fail(too_large(request));
    // Only a redirect can lead to another protocol: the first address was checked above.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) return fail("refused a redirect to an address that is not HTTPS");
    // The buffer starts out empty, so curl's generic text for the code stands in when no detail
    // was written.
    return fail(error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code)));
}

}  // namespace varnok::transfer
