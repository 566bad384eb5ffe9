/*
 * Carries out an update in stages that the page's commands drive. A check compares the manifest's
 * version with the running one and stores a newer release as a resource, whose id the page hands
 * back to the later commands. A download fetches the artefact into a file, verifies it and only
 * then moves it into the release's verified field, from which an install takes it. Download and
 * install work on the same FoundRelease under its lock. A successful install leaves the executable
 * to start next in the application's state.
 */
#include "desktop/updater/updater_facility.hpp"

#include "context/built_in.hpp"
#include "context/updater_settings.hpp"
#include "core/application.hpp"
#include "core/command_table.hpp"
#include "core/install_kind.hpp"
#include "desktop/updater/artefact_file.hpp"
#include "desktop/updater/copy_install.hpp"
#include "desktop/updater/https_fetch.hpp"
#include "desktop/updater/minisign.hpp"
#include "desktop/updater/release_artefact.hpp"
#include "desktop/updater/semantic_version.hpp"
#include "desktop/updater/update_manifest.hpp"
#include "desktop/updater/updater_limits.hpp"
#include "host/env/state_root.hpp"
#include "platform/environment.hpp"
#include "platform/executable_path.hpp"

#include <mutex>
#include <optional>

namespace varnok::shell::desktop {
namespace {

// A release that a check found, held for the page under its resource id.
struct FoundRelease : page_access::Resource {
    FoundRelease(ReleaseOffer offer, std::string window) : offer(std::move(offer)), window(std::move(window)) {}
    const ReleaseOffer offer;
    // The window whose check found the release; release_of refuses the id to any other.
    const std::string window;
    std::mutex lock;  // one download or install at a time
    // Holds a file only once its signature has verified, and is emptied again by an install
    // attempt, successful or not.
    std::optional<ArtefactFile> verified;
};

HttpsOptions https_options(uint64_t largest_body) {
    return HttpsOptions{std::string(context::updater_settings().certificate_authorities), largest_body};
}

// An id that is not found and one that belongs to another window get the same answer. The shared
// pointer keeps the release alive for the whole command, even if the resource table lets go of it
// meanwhile.
Result<std::shared_ptr<FoundRelease>> release_of(core::CommandCall& call, int64_t rid) {
    auto release = call.app.resources().find_as<FoundRelease>(rid);
    if (!release || release->window != call.window) return fail("resource id " + std::to_string(rid) + " is invalid");
    return release;
}

// A value of the wrong type is recorded in call.args and 0 returned in its place. Callers
// therefore read all their arguments first, and must test call.args.failed() before they use one.
int64_t integer_argument(core::CommandCall& call, std::string_view key) {
    const Json* value = call.args.value(key, true);
    if (value && !value->is_number_integer()) call.args.reject(key, invalid_type(*value, "u32"));
    return value && value->is_number_integer() ? value->get<int64_t>() : 0;
}

Result<Json> check(core::CommandCall& call) {
    if (call.args.failed()) return call.args.failure();
    const auto& settings = context::updater_settings();
    auto text = fetch_text(std::string(settings.endpoint), https_options(updater_limits::manifest_bytes));
    if (!text) return text.failure();
    auto offer = parse_manifest(*text);
    if (!offer) return offer.failure();
    auto offered = parse_version(offer->version);
    if (!offered) return fail("the update manifest's version is " + offered.error());
    auto running = parse_version(context::version);
    // A null answer tells the page that there is nothing newer, as opposed to a failure.
    if (!running) return running.failure();
    // Only a newer release is offered, so an old manifest played back installs nothing.
    if (!is_newer(*offered, *running)) return Json(nullptr);
    auto release = std::make_shared<FoundRelease>(*offer, std::string(call.window));
    const int64_t rid = call.app.resources().add(release);
    // The text is parsed a second time for rawJson. That cannot throw, because parse_manifest has
    // already accepted the same text.
    return Json{{"rid", rid},
                {"currentVersion", std::string(context::version)},
                {"version", offer->version},
                {"date", offer->pub_date},
                {"body", offer->notes},
                {"rawJson", Json::parse(*text)}};
}

// Sends the page's channel "Started", "Progress" (gathered into steps, so a
// fast download sends a few hundred events, not one per network block) and
// "Finished".
class ProgressChannel {
public:
    // The event hub is held by reference, so the channel must not outlive the application; the
    // window's name is copied.
    ProgressChannel(core::CommandCall& call, int64_t channel)
        : events_(call.app.events()), window_(call.window), channel_(channel) {}

    void started(std::optional<uint64_t> length) {
        send({{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
    }
    // Block sizes add up until a step of 262144 bytes is reached, then the whole sum goes out:
    // with blocks of 102400 bytes the third makes 307200 and sends one event. Each event thus
    // carries the bytes since the last one, not a running total.
    void received(uint64_t length) {
        pending_ += length;
        if (pending_ >= updater_limits::progress_step) flush();
    }
    void finished() {
        // The rest, smaller than a step, goes out first, so that the chunk lengths add up to all
        // the bytes reported.
        flush();
        send({{"event", "Finished"}});
    }

private:
    void flush() {
        if (pending_ == 0) return;
        send({{"event", "Progress"}, {"data", {{"chunkLength", pending_}}}});
        pending_ = 0;
    }
    void send(Json payload) { events_.call_back(window_, channel_, std::move(payload)); }

    core::EventHub& events_;
    std::string window_;
    int64_t channel_;
    uint64_t pending_ = 0;
};

// Only the state root is created here; the folder for updates is merely named.
Result<std::string> downloads_directory() {
    auto root = env::state_home(platform::Environment::process());
    if (!root) return root.failure();
    auto made = env::created_directory(*root);
    if (!made) return made.failure();
    return *made + "/updates";
}

// Fetches the release into a private file and keeps it only when its
// signature names this release's artefact and verifies against the built-in
// key; a failed file is removed.
Result<void> download_verified(FoundRelease& release, ProgressChannel& progress) {
    // Key and signature are parsed first, so that a malformed one fails before a file is made or
    // the network is used.
    auto key = parse_public_key(context::updater_settings().public_key);
    if (!key) return fail("the built-in update key is not usable: " + key.error());
    auto signature = parse_signature(release.offer.signature);
    if (!signature) return signature.failure();
    // Before anything is fetched: the signature must be for the version offered. Its
    // comment is checked as signed by verify_file once the artefact is here.
    const std::string artefact = artefact_name(release.offer.version, core::install_kind().value_or(""));
    if (auto named = check_signed_artefact(signature->trusted_comment, artefact); !named) return named.failure();
    auto directory = downloads_directory();
    if (!directory) return directory.failure();
    auto file = ArtefactFile::create(*directory);
    if (!file) return file.failure();
    // Both callbacks hold progress by reference; it belongs to the calling command and outlives
    // the download.
    DownloadObserver observer{[&](std::optional<uint64_t> length) { progress.started(length); },
                              [&](uint64_t length) { progress.received(length); }};
    auto done = download_to(release.offer.url, file->fd(), https_options(updater_limits::artefact_bytes), observer);
    if (!done) return done.failure();
    // Sent when the bytes are here but not yet verified, so the page can see "Finished" and still
    // get a failure from the command.
    progress.finished();
    if (auto verified = verify_file(*key, *signature, file->path()); !verified) return verified.failure();
    // The move hands the file over to the release. It replaces the file of an earlier download,
    // whereas a repeat that fails before this line leaves that earlier file in place.
    release.verified.emplace(std::move(*file));
    return {};
}

// Puts the artefact in place of the running copy, the way this copy's install
// kind allows; answers the executable a restart starts.
Result<std::string> install_for_kind(const std::string& artefact) {
    const auto& kind = core::install_kind();
    // No install kind means an unpacked copy, which is found through its running executable.
    if (!kind) {
        auto executable = platform::executable_path();
        if (!executable) return executable.failure();
        return install_unpacked_copy(artefact, *executable);
    }
    if (kind == "appimage") {
        // The AppImage runtime sets APPIMAGE to the path of the image file. The executable's own
        // path would not do, as it lies inside the mounted image.
        auto file = platform::Environment::process().non_empty_text("APPIMAGE");
        if (!file) return fail("the running AppImage is not known: APPIMAGE is not set");
        return install_single_file(artefact, *file);
    }
    return fail("this copy came from a package (" + *kind +
                "); install the new release with the package manager");
}

Result<void> install_verified(core::Application& app, FoundRelease& release) {
    if (!release.verified) return fail("the update has not been downloaded");
    auto installed = install_for_kind(release.verified->path());
    // Dropped only after its path has been used, and whether or not the install succeeded, so
    // another try needs a new download.
    release.verified.reset();
    if (!installed) return installed.failure();
    // Reached only after a successful install, so a failed one does not change what a restart
    // starts.
    app.state().relaunch.set(*installed);
    return {};
}

Result<Json> download(core::CommandCall& call) {
    const int64_t rid = integer_argument(call, "rid");
    const int64_t channel = integer_argument(call, "onEvent");
    if (call.args.failed()) return call.args.failure();
    auto release = release_of(call, rid);
    if (!release) return release.failure();
    // Held through the whole fetch, so another download or install of this release waits. The
    // guard is declared after the shared pointer and is destroyed before it, so the mutex still
    // exists when it is unlocked.
    std::lock_guard guard((*release)->lock);
    ProgressChannel progress(call, channel);
    if (auto done = download_verified(**release, progress); !done) return done.failure();
    return Json(nullptr);
}

Result<Json> install(core::CommandCall& call) {
    const int64_t rid = integer_argument(call, "rid");
    if (call.args.failed()) return call.args.failure();
    auto release = release_of(call, rid);
    if (!release) return release.failure();
    std::lock_guard guard((*release)->lock);
    if (auto done = install_verified(call.app, **release); !done) return done.failure();
    return Json(nullptr);
}

Result<Json> download_and_install(core::CommandCall& call) {
    const int64_t rid = integer_argument(call, "rid");
    const int64_t channel = integer_argument(call, "onEvent");
    if (call.args.failed()) return call.args.failure();
    auto release = release_of(call, rid);
    if (!release) return release.failure();
    // One lock spans both halves, so no other command can take or replace the verified file
    // between them. The mutex is not recursive, which is why the two helpers are called here and
    // not the download and install commands, which lock it themselves.
    std::lock_guard guard((*release)->lock);
    ProgressChannel progress(call, channel);
    if (auto done = download_verified(**release, progress); !done) return done.failure();
    if (auto done = install_verified(call.app, **release); !done) return done.failure();
    return Json(nullptr);
}

}  // namespace

void register_updater_facility(core::CommandTable& facilities) {
    // Each goes to the network or the disk for seconds: off the event loop.
    facilities.add("plugin:updater|check", core::Runs::async, check);
    // Off the event loop, two of these commands may work on one release at once; its lock puts
    // them in turn.
    facilities.add("plugin:updater|download", core::Runs::async, download);
    facilities.add("plugin:updater|install", core::Runs::async, install);
    facilities.add("plugin:updater|download_and_install", core::Runs::async, download_and_install);
}

}  // namespace varnok::shell::desktop
