#include "desktop/updater/https_fetch.hpp"

#include "base/os_error.hpp"
#include "desktop/updater/updater_limits.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace varnok::shell::desktop {
namespace {

struct Transfer {
    Transfer(const HttpsOptions& options, CURL* curl) : options(options), curl(curl) {}
    const HttpsOptions& options;
    CURL* curl;
    // Where the body goes; answers false to stop the transfer.
    std::function<bool(const char*, size_t)> sink;
    uint64_t total = 0;
    std::optional<std::string> refusal;  // why the transfer was stopped by us
};

std::string too_large(const HttpsOptions& options) {
    return "the download is larger than " + std::to_string(options.largest_body) + " bytes";
}

size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer.total += length;
    // A server that gave no length, or a wrong one, is stopped here.
    if (transfer.total > transfer.options.largest_body) {
        transfer.refusal = too_large(transfer.options);
        return 0;
    }
    return transfer.sink(data, length) ? length : 0;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

CurlHandle new_handle() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlHandle(curl_easy_init(), curl_easy_cleanup);
}

void configure(CURL* curl, const std::string& url, Transfer& transfer, char* error_buffer) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, updater_limits::redirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!transfer.options.certificate_authorities.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, transfer.options.certificate_authorities.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.options.largest_body));
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, updater_limits::connect_seconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, updater_limits::stalled_seconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "varnok-updater");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
}

Result<void> run(const std::string& url, Transfer& transfer) {
    if (!url.starts_with("https://")) return fail("refused an address that is not HTTPS: " + url);
    char error_buffer[CURL_ERROR_SIZE] = "";
    configure(transfer.curl, url, transfer, error_buffer);
    const CURLcode code = curl_easy_perform(transfer.curl);
    if (code == CURLE_OK) return {};
    if (transfer.refusal) return fail(*transfer.refusal);
    if (code == CURLE_FILESIZE_EXCEEDED) return fail(too_large(transfer.options));
    // Only a redirect can lead to another protocol: the first address was checked above.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) return fail("refused a redirect to an address that is not HTTPS");
    return fail(error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code)));
}

bool write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

Result<std::string> fetch_text(const std::string& url, const HttpsOptions& options) {
    auto curl = new_handle();
    if (!curl) return fail("could not start an HTTPS transfer");
    std::string body;
    Transfer transfer{options, curl.get()};
    transfer.sink = [&body](const char* data, size_t length) {
        body.append(data, length);
        return true;
    };
    if (auto done = run(url, transfer); !done) return done.failure();
    return body;
}

Result<void> download_to(const std::string& url, int fd, const HttpsOptions& options,
                         const DownloadObserver& observer) {
    auto curl = new_handle();
    if (!curl) return fail("could not start an HTTPS transfer");
    bool started = false;
    Transfer transfer{options, curl.get()};
    auto start = [&] {
        if (started) return;
        started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        observer.started(length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt);
    };
    transfer.sink = [&](const char* data, size_t length) {
        start();
        if (!write_all(fd, data, length)) {
            transfer.refusal = os_failure("could not write the download", errno);
            return false;
        }
        observer.received(length);
        return true;
    };
    if (auto done = run(url, transfer); !done) return done.failure();
    start();  // an empty body still starts
    return {};
}

}  // namespace varnok::shell::desktop
