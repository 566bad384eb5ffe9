"""One start of the real app: under the page driver (which starts it with --automation and drives
its main page), or on its own where a script needs its exit status. Started, its main window and
test bridge are waited for; ended, it is asked through the bridge and waited for until its process
is gone, so that a later start on the same state root is a first start again."""
import contextlib
import os
import signal
import socket
import subprocess

from desktop import Bridge, main_window_shown, wait_for
from page_driver import PageDriver


class AppFailure(Exception):
    """The app did not start with its window and bridge."""


def children(pid):
    """The living processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name in parentheses may hold spaces: the fields follow its last ")".
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[1] == str(pid) and fields[0] != "Z":
            found.append(int(entry))
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def listening(path):
    """Whether something takes connections on the socket path (an earlier start may have left the file)."""
    with socket.socket(socket.AF_UNIX) as probe:
        try:
            probe.connect(path)
            return True
        except OSError:
            return False


class App:
    """A started app: `page` drives its main page (None when started on its own), `bridge` is a
    lasting connection to its test bridge, `process` the Popen of an app started on its own."""

    def __init__(self, binary, environment, log, driver=True):
        self.bridge_path = environment["VARNOK_TEST_BRIDGE"]
        self.page = self.process = self.bridge = None
        if driver:
            self.page = PageDriver(binary, environment, log)
        else:
            self.process = subprocess.Popen([binary], env=environment, stdout=log, stderr=log)
        self.pid = self.process.pid if self.process else None

    def wait_started(self, seconds=60, shown=main_window_shown):
        """Waits for the main window (`shown`: on the X11 screen unless told otherwise) and the
        test bridge; raises AppFailure without them."""
        if not wait_for(shown, seconds):
            raise AppFailure(f"the app showed no main window in {seconds} s")
        if not wait_for(lambda: listening(self.bridge_path), 20):
            raise AppFailure("the app's test bridge did not answer")
        if self.page:
            apps = children(self.page.process.pid)
            if len(apps) != 1:
                raise AppFailure(f"the page driver runs {len(apps)} apps")
            self.pid = apps[0]
        self.bridge = Bridge(self.bridge_path)

    def running(self):
        return self.pid is not None and alive(self.pid)

    def end(self, seconds=30):
        """Asks the app to exit through a new connection to its bridge (one that restarted itself
        listens there anew), waits until its process is gone, else kills it; closes the driver.
        Answers what went wrong, or None."""
        problem = None
        if self.bridge:
            self.bridge.close()
        if self.running():
            try:
                exit_bridge = Bridge(self.bridge_path)
                exit_bridge.call("plugin:process|exit", {"code": 0}, seconds=5)
                exit_bridge.close()
            except OSError as error:
                problem = f"the app's bridge took no exit: {error}"
            if not wait_for(lambda: not self.running(), seconds):
                problem = f"the app (process {self.pid}) did not end when asked to"
                with contextlib.suppress(ProcessLookupError):
                    os.kill(self.pid, signal.SIGKILL)
        if self.process:
            self.process.wait(10)
        if self.page:
            self.page.close()
        return problem
