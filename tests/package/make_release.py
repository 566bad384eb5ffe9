#!/usr/bin/python3
"""Runs the packaging step on the built tree, as a release is made: the files go to OUT/dist, signed
with a key pair made for this run. The secret key lives only in a temporary folder outside the
repository; the public key is left as OUT/release.pub for the checks.

  make_release.py REPO BUILD_DIR OUT
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    repo, build, out = sys.argv[1:4]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    with tempfile.TemporaryDirectory(prefix="varnok-release-key-") as keys:
        subprocess.run([f"{build}/bin/release_signer", "keygen", f"{keys}/release.key", f"{out}/release.pub"],
                       check=True)
        step = subprocess.run([f"{repo}/scripts/package", "--build", build, "--out", f"{out}/dist",
                               "--sign", f"{keys}/release.key"], capture_output=True, text=True)
    print(step.stdout, step.stderr, sep="\n")
    return step.returncode


if __name__ == "__main__":
    sys.exit(main())
