/*
 * Serves the pages' requests under the application's own URI scheme from the asset table. A
 * request passes the origin check, then the table lookup, and ends either in an error or in a
 * memory stream with its content type; the main page is rewritten on the way when there is a last
 * screen to show. The table and the optional state root reach the handler through one AssetSource
 * made at registration.
 */
#include "desktop/asset_scheme.hpp"

#include "desktop/last_screen.hpp"
#include "page_access/asset_lookup.hpp"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace varnok::shell::desktop {
namespace {

constexpr const char* scheme = "varnok";
constexpr std::string_view main_page = "/index.html";

struct AssetSource {
    const context::WebAssetTable& table;
    std::optional<std::string> state_root;
};

// The main page, with the last screen in it when there is one to show.
std::string main_page_bytes(const AssetSource& source, std::string page) {
    if (!source.state_root) return page;
    auto html = shown_last_screen(*source.state_root);
    return html ? with_last_screen(page, *html) : page;
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& source = *static_cast<const AssetSource*>(data);
    // The scheme is registered as a whole, so addresses with another host arrive here too and are
    // refused before the lookup.
    if (!is_own_origin(webkit_uri_scheme_request_get_uri(request))) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not the application's origin");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = page_access::lookup_asset(source.table, path);
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    if (asset->key != path) g_debug("asset %s answered by %s", path, asset->key.c_str());
    // The test is on the key found, not the path asked for, so a path that the lookup answers with
    // the main page gets the last screen as well.
    if (asset->key == main_page) asset->bytes = main_page_bytes(source, std::move(asset->bytes));
    const gsize length = asset->bytes.size();
    // The bytes are copied because asset ends with this function, while WebKit may read the stream
    // after it returns.
    GBytes* bytes = g_bytes_new_take(g_memdup2(asset->bytes.data(), length), length);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop only this function's own references; the request and the objects built on one
    // another hold theirs.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

bool is_own_origin(std::string_view uri) {
    return uri == own_origin || (uri.starts_with(own_origin) && uri.size() > own_origin.size() &&
                                 (uri[own_origin.size()] == '/' || uri[own_origin.size()] == '?' ||
                                  uri[own_origin.size()] == '#'));
}

void register_asset_scheme(WebKitWebContext* context, const context::WebAssetTable& table,
                           std::optional<std::string> state_root) {
    webkit_web_context_register_uri_scheme(context, scheme, answer_request,
                                           new AssetSource{table, std::move(state_root)},
                                           [](gpointer source) { delete static_cast<AssetSource*>(source); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace varnok::shell::desktop
