"""A headless Wayland compositor of the test's own (weston, which runs as root), with its protocol
log: every request each client made of it, read back as the top-level windows the clients asked
for, with their titles, app ids, size limits and sizes."""
import contextlib
import os
import re
import subprocess

from desktop import end_process, wait_for

REQUEST = re.compile(r"client (0x[0-9a-f]+) rq (\w+)@(\d+)\.(\w+)\((.*)\)$")


class Toplevel:
    def __init__(self, surface):
        self.surface = surface  # the xdg_surface's (client, id)
        self.title = self.app_id = None
        self.min_size = self.max_size = self.size = None
        self.destroyed = False


def _numbers(arguments):
    return tuple(int(number) for number in re.findall(r"-?\d+", arguments))


class Weston:
    def __init__(self, folder, name="wayland-test"):
        self.runtime = f"{folder}/runtime"
        os.makedirs(self.runtime, mode=0o700)
        self.name = name
        self.log_path = f"{folder}/protocol.log"
        compositor_log = open(f"{folder}/weston.log", "w")
        self.compositor = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={name}", "--idle-time=0", "--debug",
             "--width=1400", "--height=900"],
            env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime), stdout=compositor_log, stderr=compositor_log)
        self.protocol = None
        if wait_for(lambda: os.path.exists(f"{self.runtime}/{name}"), 20):
            # The compositor writes the dump straight into the file weston-debug hands it.
            self.protocol = subprocess.Popen(["weston-debug", "-o", self.log_path, "proto"],
                                             env=dict(os.environ, **self.environment()), stderr=subprocess.DEVNULL)

    def running(self):
        return self.protocol is not None and self.compositor.poll() is None

    def environment(self):
        """What a program needs to draw on this compositor rather than on X11."""
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.name, "GDK_BACKEND": "wayland"}

    def toplevels(self):
        """Every top-level window asked for so far, in order."""
        surfaces, toplevels, shown = {}, {}, []
        with contextlib.suppress(FileNotFoundError), open(self.log_path, errors="replace") as log:
            for line in log:
                found = REQUEST.search(line.rstrip())
                if not found:
                    continue
                client, interface, number, request, arguments = found.groups()
                key = (client, number)
                if interface == "xdg_surface" and request == "get_toplevel":
                    toplevel = Toplevel(key)
                    toplevels[(client, re.search(r"xdg_toplevel@(\d+)", arguments).group(1))] = toplevel
                    surfaces[key] = toplevel
                    shown.append(toplevel)
                elif interface == "xdg_surface" and request == "set_window_geometry" and key in surfaces:
                    surfaces[key].size = _numbers(arguments)[2:]
                elif interface == "xdg_toplevel" and key in toplevels:
                    toplevel = toplevels[key]
                    if request == "set_title":
                        toplevel.title = arguments.strip('"')
                    elif request == "set_app_id":
                        toplevel.app_id = arguments.strip('"')
                    elif request == "set_min_size":
                        toplevel.min_size = _numbers(arguments)
                    elif request == "set_max_size":
                        toplevel.max_size = _numbers(arguments)
                    elif request == "destroy":
                        toplevel.destroyed = True
                        del toplevels[key]
                        surfaces.pop(toplevel.surface, None)
        return shown

    def shown(self, title):
        """The windows of that title that are on the screen now (asked for and not destroyed)."""
        return [toplevel for toplevel in self.toplevels() if toplevel.title == title and not toplevel.destroyed]

    def close(self):
        if self.protocol:
            end_process(self.protocol)
        end_process(self.compositor)
