#!/usr/bin/python3
"""The tray on a Wayland session without any tray host: the app starts quietly (no critical
complaint from the toolkit about a tray it cannot have there), and its StatusNotifier item registers
with a watcher that appears later. The session is a headless weston from Debian, started here.

Run on a display with a session bus: on_virtual_display.sh tray_on_wayland.py VARNOK
"""
import os
import shutil
import subprocess
import tempfile

from desktop import Bridge, end_process, wait_for
from fakes.session_services import SessionServices
from harness.app import listening
from harness.script import script


class Weston:
    """A headless Wayland compositor with a socket of its own."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="varnok-wayland-")
        os.chmod(self.runtime, 0o700)
        self.socket = "wayland-varnok"
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}", "--idle-time=0"],
            env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def ready(self):
        return os.path.exists(f"{self.runtime}/{self.socket}")

    def close(self):
        end_process(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)


def tray_on_wayland():
    with script() as run:
        weston = Weston()
        try:
            if not wait_for(weston.ready, 20):
                run.failures.append("weston did not start")
                return
            environment = run.environment(XDG_RUNTIME_DIR=weston.runtime, WAYLAND_DISPLAY=weston.socket,
                                          GDK_BACKEND="wayland")
            del environment["DISPLAY"]
            log_path = f"{run.sandbox}/app.log"
            with open(log_path, "wb") as log:
                app = subprocess.Popen([run.binary], env=environment, stdout=log, stderr=log)
            try:
                if not wait_for(lambda: listening(environment["VARNOK_TEST_BRIDGE"]), 60):
                    run.failures.append("the app's test bridge did not answer")
                    return
                bridge = Bridge(environment["VARNOK_TEST_BRIDGE"])
                # The page's start-up puts the tray in its normal form; by then the tray was made.
                wait_for(lambda: os.path.exists(f"{run.state}/active.json"), 30)
                services = SessionServices()
                if not wait_for(services.registered_items, 10):
                    run.failures.append("the tray icon did not register with the watcher that came later")
                bridge.call("plugin:process|exit", {"code": 0}, seconds=5)
                bridge.close()
                app.wait(30)
            finally:
                if app.poll() is None:
                    end_process(app)
            with open(log_path, errors="replace") as log:
                complaints = [line.strip() for line in log if "Gtk-CRITICAL" in line]
            if complaints:
                run.failures.append(f"the app started on Wayland with: {complaints[:3]}")
        finally:
            weston.close()


if __name__ == "__main__":
    tray_on_wayland()
