#!/usr/bin/python3
"""The Debian package the packaging step makes: its control fields, its files, its launcher entry
(desktop-file-validate), its AppStream metainfo (appstreamcli validate), what lintian says of it, and, unpacked into a scratch root, a program that
answers "deb" as its install kind and opens its main window with the launcher entry's window class.

  on_virtual_display.sh deb_package.py OUT VERSION
OUT is make_release.py's: the step's files are in OUT/dist.
"""
import configparser
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from desktop import Bridge, report  # noqa: E402
from page_driver import PageDriver  # noqa: E402
from sandbox import app_environment, app_sandbox  # noqa: E402

DESCRIPTION = "Local kanban board that runs Claude Code sessions"
# What the libraries the program links come from, as dpkg-shlibdeps names them, and git, which it runs.
SOME_DEPENDENCIES = {"libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libcurl4", "libsodium23", "git"}
ICON_SIZES = (32, 48, 128, 256)


def output(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def control_problems(deb, version, arch, root):
    fields = {}
    for line in output("dpkg-deb", "--field", deb).splitlines():
        if not line.startswith(" "):
            key, _, value = line.partition(": ")
            fields[key] = value
    problems = []
    expected = {"Package": "varnok", "Version": version, "Architecture": arch, "Section": "devel",
                "Priority": "optional", "Description": DESCRIPTION}
    found = {key: fields.get(key) for key in expected}
    if found != expected:
        problems.append(f"control fields {found}, not {expected}")
    depends = {alternative.split()[0] for alternative in fields.get("Depends", "").split(", ")}
    if not SOME_DEPENDENCIES <= depends:
        problems.append(f"Depends lacks {sorted(SOME_DEPENDENCIES - depends)}: {fields.get('Depends')!r}")
    files_kib = sum(os.lstat(os.path.join(folder, name)).st_size for folder, _, names in os.walk(root)
                    for name in names) / 1024
    if not fields.get("Installed-Size", "").isdigit() or not files_kib <= int(fields["Installed-Size"]) <= files_kib * 1.5 + 64:
        problems.append(f"Installed-Size {fields.get('Installed-Size')!r} for {files_kib:.0f} KiB of files")
    return problems


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


def file_problems(root, identifier):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found["/" + os.path.relpath(path, root)] = "link" if os.path.islink(path) else oct(os.stat(path).st_mode & 0o777)
    icons = {f"/usr/share/icons/hicolor/{size}x{size}/apps/{identifier}.png": "0o644" for size in ICON_SIZES}
    icons[f"/usr/share/icons/hicolor/scalable/apps/{identifier}.svg"] = "0o644"
    expected = {"/usr/bin/varnok": "link", "/usr/lib/varnok/varnok": "0o755",
                "/usr/lib/varnok/libvarnok-desktop.so": "0o644", "/usr/lib/varnok/libvarnok-transfer.so": "0o644",
                "/usr/lib/varnok/install-kind": "0o644",
                f"/usr/share/applications/{identifier}.desktop": "0o644", **icons,
                f"/usr/share/metainfo/{identifier}.metainfo.xml": "0o644",
                "/usr/share/doc/varnok/copyright": "0o644", "/usr/share/doc/varnok/changelog.gz": "0o644",
                "/usr/share/doc/varnok/third-party.txt.gz": "0o644"}
    if found != expected:
        return [f"the package's files: {sorted(set(found.items()) ^ set(expected.items()))} differ"]
    problems = []
    if os.readlink(f"{root}/usr/bin/varnok") != "../lib/varnok/varnok":
        problems.append(f"/usr/bin/varnok leads to {os.readlink(f'{root}/usr/bin/varnok')}")
    for size in ICON_SIZES:
        if png_size(f"{root}/usr/share/icons/hicolor/{size}x{size}/apps/{identifier}.png") != (size, size):
            problems.append(f"the {size}x{size} icon is not a PNG of that size")
    with open(f"{root}/usr/share/icons/hicolor/scalable/apps/{identifier}.svg", "rb") as svg:
        if b"<svg" not in svg.read(200):
            problems.append("the scalable icon is no SVG")
    return problems


def desktop_entry_problems(root, identifier):
    path = f"{root}/usr/share/applications/{identifier}.desktop"
    validated = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
    if validated.returncode != 0 or validated.stdout.strip():
        return [f"desktop-file-validate: {validated.stdout}{validated.stderr}"]
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path)
    keys = dict(entry["Desktop Entry"])
    expected = {"Type": "Application", "Name": "Varnok", "Comment": DESCRIPTION, "Exec": "varnok",
                "Icon": identifier, "StartupWMClass": identifier, "StartupNotify": "true"}
    problems = []
    if {key: keys.get(key) for key in expected} != expected:
        problems.append(f"the launcher entry says {keys}")
    if "Development" not in keys.get("Categories", "").split(";"):
        problems.append(f"the launcher entry's categories {keys.get('Categories')!r} are not development tools'")
    return problems


def metainfo_problems(root, identifier):
    """The metainfo validates, names this launcher entry, and its release is this version."""
    path = f"{root}/usr/share/metainfo/{identifier}.metainfo.xml"
    validated = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path], capture_output=True, text=True)
    if validated.returncode != 0:
        return [f"appstreamcli validate: {validated.stdout}{validated.stderr}"]
    with open(path) as file:
        text = file.read()
    wanted = (f"<id>{identifier}</id>", f'<launchable type="desktop-id">{identifier}.desktop</launchable>')
    return [f"the metainfo lacks {piece}" for piece in wanted if piece not in text]


def lintian_problems(deb):
    said = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True)
    print("lintian:", said.stdout or "nothing", sep="\n")
    errors = [line for line in said.stdout.splitlines() if line.startswith("E: ")]
    if errors or said.returncode != 0:
        return [f"lintian: exit {said.returncode}: {errors or said.stderr}"]
    return []


def windows_of_class(identifier):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", f"^{identifier.replace('.', '[.]')}$"],
                           capture_output=True, text=True)
    return found.stdout.split()


def run_unpacked(root, sandbox):
    """Starts the unpacked program as the launcher does (through /usr/bin/varnok); answers what it
    says of itself through the test bridge, and the problems seen."""
    environment = app_environment(sandbox)
    page = PageDriver(f"{root}/usr/bin/varnok", environment)
    try:
        page.wait_drawn("main.start", "Start your first project")
        bridge = Bridge(environment["VARNOK_TEST_BRIDGE"])
        answers = {command: bridge.call(command) for command in ("bundle_kind", "plugin:app|identifier", "mcp_server")}
        bridge.close()
        identifier = answers["plugin:app|identifier"][1]
        problems = []
        if answers["bundle_kind"] != ("ok", "deb"):
            problems.append(f"bundle_kind answered {answers['bundle_kind']}")
        if answers["mcp_server"] != ("ok", f"{root}/usr/lib/varnok/varnok"):
            problems.append(f"mcp_server answered {answers['mcp_server']}, not the installed program")
        if not windows_of_class(identifier):
            problems.append(f"no window of the class {identifier!r} the launcher entry groups under")
        return identifier, problems
    finally:
        page.close()


def main():
    out, version = sys.argv[1:3]
    arch = output("dpkg", "--print-architecture").strip()
    deb = f"{out}/dist/varnok_{version}_{arch}.deb"
    with app_sandbox(prefix="varnok-deb-") as sandbox:
        root = f"{sandbox}/root"
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        os.makedirs(f"{sandbox}/home")
        try:
            identifier, failures = run_unpacked(root, sandbox)
        except AssertionError as error:
            return report([f"the unpacked program's main window: {error}"])
        failures += control_problems(deb, version, arch, root)
        failures += file_problems(root, identifier)
        failures += desktop_entry_problems(root, identifier)
        failures += metainfo_problems(root, identifier)
        failures += lintian_problems(deb)
        return report(failures)


if __name__ == "__main__":
    sys.exit(main())
