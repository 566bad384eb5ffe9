/*
 * Turns the manifest's JSON text into a ReleaseOffer for update_platform, or into a failure that
 * says what is missing. The version, notes and date come from the top object, the address and
 * signature from the platform's own entry. Only presence and type are checked here; the values are
 * passed on as text for the caller to judge.
 */
#include "desktop/updater/update_manifest.hpp"

#include "base/json.hpp"

namespace varnok::shell::desktop {
namespace {

// A text field that must be present.
Result<std::string> text_field(const Json& object, const char* key, std::string_view where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return fail("the update manifest has no text `" + std::string(key) + "` " + std::string(where));
    }
    return found->get<std::string>();
}

// An absent field and one of another type both give empty text, so neither refuses the manifest.
std::string optional_text(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Result<ReleaseOffer> parse_manifest(std::string_view text) {
    // With exceptions turned off, malformed text gives a discarded value, which the object check
    // below refuses.
    const Json manifest = Json::parse(text, nullptr, false);
    if (!manifest.is_object()) return fail("the update manifest is not a JSON object");
    auto version = text_field(manifest, "version", "at its top");
    if (!version) return version.failure();
    const auto platforms = manifest.find("platforms");
    const std::string platform(update_platform);
    // The order matters: operator[] on a const value needs the key to exist, so contains is asked
    // first.
    if (platforms == manifest.end() || !platforms->is_object() || !platforms->contains(platform) ||
        !(*platforms)[platform].is_object()) {
        return fail("the update manifest lists no release for " + platform);
    }
    const Json& entry = (*platforms)[platform];
    const std::string where = "for " + platform;
    auto url = text_field(entry, "url", where);
    if (!url) return url.failure();
    auto signature = text_field(entry, "signature", where);
    if (!signature) return signature.failure();
    return ReleaseOffer{*version, optional_text(manifest, "notes"), optional_text(manifest, "pub_date"), *url,
                        *signature};
}

}  // namespace varnok::shell::desktop
