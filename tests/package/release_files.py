#!/usr/bin/python3
"""The packaging step's release files: the unpackaged copy's tarball holds the program and its
desktop library and no install kind; every file is signed by the given key with its own name as the
trusted comment; the update manifest offers the tarball, at the build's update address's folder,
with that signature. A secret key inside the repository is refused before anything is written.

  release_files.py REPO OUT VERSION UPDATE_ENDPOINT
OUT is make_release.py's: OUT/dist holds the step's files, OUT/release.pub the key's public half.
"""
import base64
import ctypes
import datetime
import hashlib
import json
import os
import subprocess
import sys
import tarfile

sodium = ctypes.CDLL("libsodium.so.23")


def verified(public_key, data, signature):
    return sodium.crypto_sign_verify_detached(signature, data, ctypes.c_ulonglong(len(data)), public_key) == 0


def signature_problem(path, public_key_file):
    """Why PATH.sig is not a signature of the file by the key, with "file:<name>" trusted, or None."""
    key_line = base64.b64decode(base64.b64decode(public_key_file).decode().splitlines()[1])
    key_id, public_key = key_line[2:10], key_line[10:42]
    try:
        lines = open(f"{path}.sig").read().splitlines()
    except OSError as error:
        return str(error)
    signature_line, comment_line, global_signature = base64.b64decode(lines[1]), lines[2], base64.b64decode(lines[3])
    name = os.path.basename(path)
    if comment_line != f"trusted comment: file:{name}":
        return f"{name}.sig trusts {comment_line!r}"
    if signature_line[:2] != b"ED" or signature_line[2:10] != key_id:
        return f"{name}.sig is not a hashed signature by the given key"
    with open(path, "rb") as file:
        digest = hashlib.blake2b(file.read(), digest_size=64).digest()
    if not verified(public_key, digest, signature_line[10:74]):
        return f"{name}.sig does not hold for the file"
    if not verified(public_key, signature_line[10:74] + f"file:{name}".encode(), global_signature):
        return f"{name}.sig's trusted comment is not signed"
    return None


def check_tarball(path, failures):
    with tarfile.open(path, "r:gz") as tarball:
        members = {member.name: member for member in tarball.getmembers()}
    found = sorted((name, oct(member.mode), member.type) for name, member in members.items())
    expected = [(".", "0o755", tarfile.DIRTYPE), ("./libvarnok-desktop.so", "0o644", tarfile.REGTYPE),
                ("./libvarnok-transfer.so", "0o644", tarfile.REGTYPE), ("./varnok", "0o755", tarfile.REGTYPE)]
    if found != expected:
        failures.append(f"the tarball holds {found}, not the copy's folder {expected}")


def check_manifest(dist, version, endpoint, failures):
    tarball = f"varnok-{version}.tar.gz"
    with open(f"{dist}/latest.json") as file:
        manifest = json.load(file)
    with open(f"{dist}/{tarball}.sig", "rb") as file:
        signature = base64.b64encode(file.read()).decode()
    offer = {"url": f"{endpoint.rsplit('/', 1)[0]}/{tarball}", "signature": signature}
    if list(manifest) != ["version", "notes", "pub_date", "platforms"] or manifest["version"] != version:
        failures.append(f"the manifest is {manifest}")
    if manifest.get("platforms") != {"linux-x86_64": offer}:
        failures.append(f"the manifest offers {manifest.get('platforms')}, not {offer}")
    try:
        datetime.datetime.strptime(manifest.get("pub_date", ""), "%Y-%m-%dT%H:%M:%SZ")
    except ValueError:
        failures.append(f"the manifest's date {manifest.get('pub_date')!r} is not an RFC 3339 time")


def check_key_in_repository_refused(repo, dist, failures):
    before = sorted(os.listdir(dist))
    step = subprocess.run([f"{repo}/scripts/package", "--out", dist, "--sign", f"{repo}/CMakeLists.txt"],
                          capture_output=True, text=True)
    if step.returncode == 0 or "lies in the repository" not in step.stderr:
        failures.append(f"a key in the repository: exit {step.returncode}, {step.stderr!r}")
    if sorted(os.listdir(dist)) != before:
        failures.append(f"a refused key changed the release files: {before} -> {sorted(os.listdir(dist))}")


def main():
    repo, out, version, endpoint = sys.argv[1:5]
    dist = f"{out}/dist"
    failures = []
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout.strip()
    expected = sorted(name for artefact in [f"varnok-{version}.tar.gz", f"varnok_{version}_{arch}.deb"]
                      for name in (artefact, f"{artefact}.sig")) + ["latest.json"]
    if sorted(os.listdir(dist)) != sorted(expected):
        failures.append(f"the step wrote {sorted(os.listdir(dist))}, not {sorted(expected)}")
    public_key = open(f"{out}/release.pub").read().strip()
    for artefact in (f"varnok-{version}.tar.gz", f"varnok_{version}_{arch}.deb"):
        if problem := signature_problem(f"{dist}/{artefact}", public_key):
            failures.append(problem)
    check_tarball(f"{dist}/varnok-{version}.tar.gz", failures)
    check_manifest(dist, version, endpoint, failures)
    check_key_in_repository_refused(repo, dist, failures)
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
