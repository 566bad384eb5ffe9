#!/usr/bin/python3
"""Self-update in the real app: a copy in a folder of its own, built to trust a key pair and a
certificate authority made for the test, finds a newer release on a local HTTPS server. A release
whose signature does not match, a genuinely signed older release offered under the newer version,
one reached through a redirect to plain HTTP and an older version each leave the running copy
unchanged (the first three with an error line, the older one as "Up to date"); a good one, the
unpackaged release the packaging step made, downloads with its progress label, is swapped in and
restarted into, and is an unpackaged copy again.

Run on a display with a session bus:
  on_virtual_display.sh self_update.py VARNOK TEST_LIBRARY RELEASE_SIGNER KEYS_DIR RELEASE
KEYS_DIR holds the test build's release.key; its certs/ca.pem is the authority the build trusts.
The server listens on a free port, which the test library reads from VARNOK_E2E_UPDATE_PORT.
RELEASE is the packaging step's varnok-X.Y.Z.tar.gz, offered here as version NEW.
"""
import contextlib
import filecmp
import os
import shutil
import subprocess
import tarfile

from desktop import Bridge, end_process, wait_for
from harness.script import script
from sandbox import make_repo, write_json

PROJECT = "5e1f0001"
NEW = "0.20.0"
OLD = "0.1.0"
SERVER = os.path.join(os.path.dirname(__file__), "..", "support", "https_update_server.py")
# The release is sent at this pace, so that its download reports its progress more than once.
SERVED_BYTES_PER_SECOND = 2 * 1024 * 1024


def copy_of_the_app(folder, varnok, library, marker=None):
    """A copy as it is unpacked: the program, its desktop library and its HTTPS transfer's side by side."""
    os.makedirs(folder)
    shutil.copy2(varnok, f"{folder}/varnok")
    shutil.copy2(library, f"{folder}/libvarnok-desktop.so")
    shutil.copy2(f"{os.path.dirname(varnok)}/libvarnok-transfer.so", f"{folder}/libvarnok-transfer.so")
    if marker:
        with open(f"{folder}/RELEASE", "w") as out:
            out.write(marker)


def holds_release(folder, release):
    """Whether the folder holds exactly the release's files."""
    with tarfile.open(release, "r:gz") as tarball:
        files = {os.path.normpath(member.name): tarball.extractfile(member).read()
                 for member in tarball.getmembers() if member.isfile()}
    try:
        if sorted(os.listdir(folder)) != sorted(files):
            return False
        return all(open(f"{folder}/{name}", "rb").read() == content for name, content in files.items())
    except OSError:
        return False


class Releases:
    """The update site: the manifest, the signed artefact, a redirect to plain HTTP."""

    def __init__(self, root, signer, keys):
        self.site = f"{root}/site"
        self.signer, self.key, self.port = signer, f"{keys}/release.key", None
        os.makedirs(f"{self.site}/updates")
        self.artefact = f"{self.site}/updates/varnok-{NEW}.tar.gz"

    def served_on(self, port):
        """The port the server took: the addresses the site gives name it."""
        self.port = port
        with open(f"{self.site}/updates/moved.tar.gz.redirect", "w") as out:
            out.write(f"http://127.0.0.1:{port}/updates/varnok-{NEW}.tar.gz")

    def pack(self, folder, artefact=None):
        subprocess.run(["tar", "-czf", artefact or self.artefact, "-C", folder, "."], check=True)

    def sign(self, path, name=None):
        """Signs the file under its own name, or under the name given."""
        signed = subprocess.run([self.signer, "sign", self.key, path, f"file:{name or os.path.basename(path)}"],
                                check=True, capture_output=True, text=True)
        return signed.stdout.strip()

    def offer(self, version, file, signature):
        write_json(f"{self.site}/updates/latest.json", {
            "version": version, "notes": "", "pub_date": "2026-12-14T12:00:00Z",
            "platforms": {"linux-x86_64": {"url": f"https://127.0.0.1:{self.port}/updates/{file}", "signature": signature}}})


class Window:
    def __init__(self, page):
        self.page = page

    def text(self, selector):
        return self.page.run("return document.querySelector(arguments[0])?.textContent ?? null", selector)

    def click(self, selector):
        return self.page.run("const el = document.querySelector(arguments[0]); el?.click(); return !!el", selector)

    def notice(self):
        return self.text(".notice.update p")

    def errors(self):
        return self.page.run("return [...document.querySelectorAll('.error-line pre')].map((line) => line.textContent)")

    def check_from_the_menu(self):
        """Opens the application menu and presses its update row; answers the row's label afterwards."""
        self.page.run("""if (!document.querySelector('.app-menu'))
            document.querySelector('.app-badge .badge').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));""")
        # "Up to date" turns back into the entry after four seconds.
        self.page.wait_for("""return [...document.querySelectorAll('.app-menu .row')].some((row) => row.textContent.includes('Check for updates'))""", 10)
        self.page.run("""[...document.querySelectorAll('.app-menu .row')].find((row) => row.textContent.includes('Check for updates'))?.click()""")
        wait_for(lambda: "Checking" not in (self.text(".app-menu") or ""), 20)
        return self.text(".app-menu")

    def report_labels(self):
        """Every label the install button shows goes out as an event, which the test bridge hears."""
        self.page.run("""
            const button = document.querySelector('.notice.update .install');
            new MutationObserver(() => window.__VARNOK_BRIDGE__.invoke('plugin:event|emit',
              {event: 'e2e-install-label', payload: button.textContent})).observe(button, {childList: true, subtree: true, characterData: true});""")


def leftovers(apps):
    return sorted(name for name in os.listdir(apps) if name != "Varnok")


class UpdateSite:
    """The sandbox of the run: a project, the copy of the app, and the releases offered to it with
    their signatures: the good one, one signed for other bytes, and an older one really signed."""

    def __init__(self, run):
        varnok, (library, signer, keys, release) = run.binary, run.args
        root = run.sandbox
        self.library, self.keys, self.release = library, keys, release
        self.state = run.state
        os.makedirs(run.home)
        repo = make_repo(f"{root}/repos/api")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT})
        write_json(f"{self.state}/projects/{PROJECT}/project.json",
                   {"name": "Shop", "repos": [{"name": "api", "path": repo, "defaultBranch": "main"}]})
        write_json(f"{self.state}/projects/{PROJECT}/board.json", {"version": 2, "tasks": []})

        self.apps = f"{root}/apps"
        self.program = f"{self.apps}/Varnok/varnok"
        copy_of_the_app(f"{self.apps}/Varnok", varnok, library)
        self.releases = releases = Releases(root, signer, keys)
        shutil.copy(release, releases.artefact)
        self.good = releases.sign(releases.artefact)
        other = f"{root}/other.tar.gz"
        with open(other, "wb") as out:
            out.write(b"not the release")
        # Named as the release, but of other bytes.
        self.not_this_file = releases.sign(other, f"varnok-{NEW}.tar.gz")
        # A release that was really signed, an older one, to be offered as the new one.
        copy_of_the_app(f"{root}/old-release", varnok, library, marker=OLD)
        old_artefact = f"{releases.site}/updates/varnok-{OLD}.tar.gz"
        releases.pack(f"{root}/old-release", old_artefact)
        self.old_signed = releases.sign(old_artefact)

    @contextlib.contextmanager
    def served(self):
        """The site on a local HTTPS server with an authority of its own; yields the port it took,
        or None when it did not start."""
        shutil.rmtree(f"{self.keys}/certs", ignore_errors=True)
        server = subprocess.Popen(["/usr/bin/python3", SERVER, self.releases.site, f"{self.keys}/certs", "0",
                                   str(SERVED_BYTES_PER_SECOND)], stdout=subprocess.PIPE, text=True)
        try:
            listening = server.stdout.readline()
            port = listening.split()[1] if listening.startswith("PORT ") else None
            if port:
                self.releases.served_on(port)
            yield port
        finally:
            end_process(server)


def check_refusals(site, window, failures):
    """A bad signature, an older release under the new version, a redirect to plain HTTP and an
    older version each leave the copy as it was."""
    releases, state, apps = site.releases, site.state, site.apps
    # A signature that is not of this file: an error line, the copy as it was.
    window.click(".notice.update .install")
    expected = f"Could not install {NEW}: the signature does not match the downloaded file"
    if not wait_for(lambda: expected in window.errors(), 30):
        failures.append(f"bad signature: error lines {window.errors()}")

    # The older release's own signature names its own file, not this version's.
    releases.offer(NEW, f"varnok-{OLD}.tar.gz", site.old_signed)
    window.check_from_the_menu()
    window.click(".notice.update .install")
    expected = f"Could not install {NEW}: the signature is for varnok-{OLD}.tar.gz, not for varnok-{NEW}.tar.gz"
    if not wait_for(lambda: expected in window.errors(), 30):
        failures.append(f"an older release under the new version: error lines {window.errors()}")

    # A redirect to plain HTTP is refused before anything is fetched from it.
    releases.offer(NEW, "moved.tar.gz", site.good)
    window.check_from_the_menu()
    window.click(".notice.update .install")
    expected = f"Could not install {NEW}: refused a redirect to an address that is not HTTPS"
    if not wait_for(lambda: expected in window.errors(), 30):
        failures.append(f"redirect to HTTP: error lines {window.errors()}")
    if window.text(".notice.update .install") != "Update and restart":
        failures.append(f"the button after failures: {window.text('.notice.update .install')!r}")

    # An older release is no update: the check says so and the notice goes.
    releases.offer("0.19.0", f"varnok-{NEW}.tar.gz", site.good)
    label = window.check_from_the_menu()
    if "Up to date" not in (label or "") or window.notice() is not None:
        failures.append(f"older version: menu {label!r}, notice {window.notice()!r}")

    unchanged = filecmp.cmp(f"{apps}/Varnok/libvarnok-desktop.so", site.library, shallow=False)
    if not unchanged or leftovers(apps) or os.listdir(f"{state}/updates"):
        failures.append(f"after the refusals: copy changed or left files {leftovers(apps)} {os.listdir(f'{state}/updates')}")


def check_good_release(site, app, window, failures):
    """The good release: progress, the swap, and the restart into the new copy."""
    releases, apps, bridge_path = site.releases, site.apps, app.bridge_path
    releases.offer(NEW, f"varnok-{NEW}.tar.gz", site.good)
    window.check_from_the_menu()
    window.page.wait_for("return !!document.querySelector('.notice.update .install')", 20)
    window.report_labels()
    before = pids_of_copy(apps)
    window.click(".notice.update .install")
    labels = []
    while (label := app.bridge.wait_event("e2e-install-label", 30)) != "none":
        labels.append(label)
        if label == "Installing…":
            break
    # Events that arrive together draw once, so a busy machine may skip the bare "Downloading…".
    percents = [int(label[len("Downloading "):-1]) for label in labels
                if label.startswith("Downloading ") and label.endswith("%")]
    downloading = [label for label in labels[:-1] if label != "Downloading…"]
    if labels[-1:] != ["Installing…"] or not percents or percents != sorted(percents) or len(downloading) != len(percents):
        failures.append(f"the install's labels: {labels}")
    if not wait_for(lambda: holds_release(f"{apps}/Varnok", site.release), 30):
        failures.append("the new copy was not swapped in")
    # The old program answers on its bridge until it runs the new one in its place.
    new_program = site.program
    runs_new = lambda: [program_of(pid) for pid in pids_of_copy(apps)] == [new_program]
    restarted = wait_for(lambda: runs_new() and restarted_bridge(bridge_path), 60)
    if not restarted:
        failures.append("the app did not come back after the restart")
    elif (kind := ask(bridge_path, "bundle_kind")) != ("ok", None):
        failures.append(f"the new copy's install kind is {kind}: it could not update itself again")
    # The restart runs the new program in the same process.
    running = {pid: program_of(pid) for pid in pids_of_copy(apps)}
    if len(before) != 1 or running != {before[0]: new_program}:
        failures.append(f"running copies: {before} before the restart, {running} after")
    if leftovers(apps) or os.listdir(f"{site.state}/updates"):
        failures.append(f"the install left {leftovers(apps)} {os.listdir(f'{site.state}/updates')}")


def self_update(run):
    site = UpdateSite(run)
    with site.served() as port:
        if port is None:
            run.failures.append("the update server did not start")
            return
        environment = run.environment(VARNOK_E2E_UPDATE_PORT=port)
        site.releases.offer(NEW, f"varnok-{NEW}.tar.gz", site.not_this_file)
        with run.start(environment, binary=site.program) as app:
            window = Window(app.page)
            shown = f"Varnok {NEW} is out. This is 0.19.1."
            if not app.page.wait_for("return document.querySelector('.notice.update p')?.textContent === arguments[0]", 60, shown):
                run.failures.append(f"the start-up's check showed no notice: {window.notice()!r}")
                return
            app.page.wait_drawn(".notice.update p", shown)
            check_refusals(site, window, run.failures)
            check_good_release(site, app, window, run.failures)


def ask(path, command):
    """One command through the app's test bridge: ("ok", value), ("err", text), or None when no app
    answers there; the old one may still close under us."""
    try:
        bridge = Bridge(path)
    except OSError:
        return None
    try:
        return bridge.call(command, seconds=2)
    except OSError:
        return None
    finally:
        bridge.close()


def restarted_bridge(path):
    """Whether the app answers on its test bridge."""
    answer = ask(path, "plugin:app|version")
    return answer is not None and answer[0] == "ok"


def program_of(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


def pids_of_copy(apps):
    """The processes whose program lies in the apps folder (a renamed or deleted one too)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe").startswith(f"{apps}/"):
                    found.append(int(entry))
            except OSError:
                pass
    return found


if __name__ == "__main__":
    with script() as run:
        self_update(run)
