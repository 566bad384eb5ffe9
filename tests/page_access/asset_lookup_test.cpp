#include "page_access/asset_lookup.hpp"

#include <brotli/encode.h>

#include <gtest/gtest.h>
#include <list>

namespace varnok::page_access {
namespace {

const std::string main_page = "<!doctype html><html lang=\"en\"><title>Varnok</title></html>";
const std::string panel_page = "<!DOCTYPE html><title>File a task</title>";
const std::string terms_page = "<html><body>terms</body></html>";
const std::string woff2_font = std::string("wOF2\0\1\0\0font", 12);
const std::string logo = "<?xml version=\"1.0\"?><svg/>";

// A table over compressed copies of the files, as the build makes it.
class AssetTable {
public:
    AssetTable(std::initializer_list<std::pair<std::string, std::string>> files) {
        std::vector<context::WebAssetEntry> entries;
        for (const auto& [key, content] : files) {
            keys_.push_back(key);
            streams_.push_back(compress(content));
            entries.push_back({keys_.back(), reinterpret_cast<const unsigned char*>(streams_.back().data()),
                               streams_.back().size()});
        }
        table_ = context::WebAssetTable(entries);
    }
    // A stream that is not Brotli.
    void add_damaged(const std::string& key) {
        keys_.push_back(key);
        streams_.push_back("\xff\xff\xff not brotli");
        std::vector<context::WebAssetEntry> entries;
        auto key_it = keys_.begin();
        for (auto stream_it = streams_.begin(); stream_it != streams_.end(); ++stream_it, ++key_it) {
            entries.push_back({*key_it, reinterpret_cast<const unsigned char*>(stream_it->data()), stream_it->size()});
        }
        table_ = context::WebAssetTable(entries);
    }
    const context::WebAssetTable& table() const { return table_; }

private:
    static std::string compress(const std::string& content) {
        size_t size = BrotliEncoderMaxCompressedSize(content.size()) + 16;
        std::string out(size, '\0');
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                              reinterpret_cast<const uint8_t*>(content.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data()));
        out.resize(size);
        return out;
    }
    std::list<std::string> keys_, streams_;  // stable addresses for the table's views
    context::WebAssetTable table_;
};

AssetTable pages() {
    return AssetTable({{"/index.html", main_page},
                       {"/panel.html", panel_page},
                       {"/legal/terms.html", terms_page},
                       {"/legal/fonts/space-grotesk-latin.woff2", woff2_font},
                       {"/varnok-logo.svg", logo},
                       {"/assets/App-x.js", "export const a = 1;"},
                       {"/assets/App-x.css", ":root{}"},
                       {"/notes.txt", "plain"},
                       {"/data.json", "{}"},
                       {"/blob.bin", "\x01\x02"},
                       {"/docs/index.html", "<html>docs</html>"}});
}

// Which file answers, and as what: the candidates in order, then the main page.
TEST(LookupAsset, TriesTheCandidatesInOrderAndFallsBackToTheMainPage) {
    const auto files = pages();
    const struct {
        const char* request;
        const std::string& body;
        const char* type;
        const char* key;
    } cases[] = {
        {"/", main_page, "text/html", "/index.html"},
        {"", main_page, "text/html", "/index.html"},
        {"/index.html/", main_page, "text/html", "/index.html"},
        {"/panel", panel_page, "text/html", "/panel.html"},
        {"/legal/terms", terms_page, "text/html", "/legal/terms.html"},
        {"/legal%2Fterms.html", terms_page, "text/html", "/legal/terms.html"},
        {"/legal\\terms.html", terms_page, "text/html", "/legal/terms.html"},
        {"/assets/Missing-abc.js", main_page, "text/html", "/index.html"},
        {"/no/such/page", main_page, "text/html", "/index.html"},
        {"/legal/../index.html", main_page, "text/html", "/index.html"},
    };
    for (const auto& test : cases) {
        auto served = lookup_asset(files.table(), test.request);
        ASSERT_TRUE(served.ok()) << test.request;
        EXPECT_EQ(served->bytes, test.body) << test.request;
        EXPECT_EQ(served->content_type, test.type) << test.request;
        EXPECT_EQ(served->key, test.key) << test.request;
    }
    auto docs = lookup_asset(files.table(), "/docs");
    ASSERT_TRUE(docs.ok());
    EXPECT_EQ(docs->bytes, "<html>docs</html>");
}

TEST(LookupAsset, ContentTypesFollowThePathThenTheContentThenTheExtension) {
    const auto files = pages();
    const struct {
        const char* request;
        const char* type;
    } cases[] = {
        {"/varnok-logo.svg", "image/svg+xml"},
        {"/legal/fonts/space-grotesk-latin.woff2", "application/font-woff"},
        {"/assets/App-x.js", "text/javascript"},
        {"/assets/App-x.css", "text/css"},
        {"/notes.txt", "text/plain"},
        {"/data.json", "application/json"},
        {"/blob.bin", "application/octet-stream"},
    };
    for (const auto& test : cases) {
        auto served = lookup_asset(files.table(), test.request);
        ASSERT_TRUE(served.ok()) << test.request;
        EXPECT_EQ(served->content_type, test.type) << test.request;
    }
}

// A damaged file behaves as a missing one; a damaged main page fails the request.
TEST(LookupAsset, ADamagedStreamCountsAsNotFound) {
    auto files = pages();
    files.add_damaged("/broken.js");
    auto broken = lookup_asset(files.table(), "/broken.js");
    ASSERT_TRUE(broken.ok());
    EXPECT_EQ(broken->bytes, main_page);

    AssetTable only_damaged({});
    only_damaged.add_damaged("/index.html");
    EXPECT_FALSE(lookup_asset(only_damaged.table(), "/").ok());
}

}  // namespace
}  // namespace varnok::page_access
