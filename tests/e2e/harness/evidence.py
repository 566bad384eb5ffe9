"""What a failed script leaves for the person who reads ctest's output: the screen at each failure and
the app's log, in the script's evidence folder. CMake names one per test (VARNOK_E2E_EVIDENCE); a
script run by hand gets a temporary one. The folder is kept only when something failed."""
import os
import shutil
import tempfile
import traceback

from desktop import save_screen

# Enough to see how a run went wrong; a script that fails everything gets no more.
SHOTS_KEPT = 10


class Evidence:
    def __init__(self):
        self.folder = os.environ.get("VARNOK_E2E_EVIDENCE") or tempfile.mkdtemp(prefix="varnok-e2e-evidence-")
        # What an earlier run left there would tell of that run.
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.app_log = f"{self.folder}/app.log"
        self.shots = 0

    def open_app_log(self):
        """The app's output, and its page driver's, for one start; the starts of a script follow each other."""
        return open(self.app_log, "ab")

    def app_log_since(self, offset):
        """What the app's log holds from this byte on."""
        with open(self.app_log, "rb") as log:
            log.seek(offset)
            return log.read().decode(errors="replace")

    def shoot(self):
        """The screen now, saved; answers where, or why it could not be."""
        if self.shots >= SHOTS_KEPT:
            return "not saved: enough screens were kept"
        self.shots += 1
        path = f"{self.folder}/failure-{self.shots}.png"
        try:
            save_screen(path)
        except Exception as error:  # noqa: BLE001 - no screen is no reason to lose the failure
            return f"not saved: {error}"
        return path

    def keep(self, failed):
        """Removes the folder after a run that passed; answers the app log's path after one that failed."""
        if not failed:
            shutil.rmtree(self.folder, ignore_errors=True)
            return None
        return self.app_log if os.path.exists(self.app_log) else None


class Failures(list):
    """The script's failures, each appended with the screen at that moment."""

    def __init__(self, evidence):
        super().__init__()
        self.evidence = evidence
        self.screens = {}
        self._recorded = set()

    def append(self, text):
        super().append(text)
        self.screens[len(self) - 1] = self.evidence.shoot()

    def record(self, error):
        """An exception that stopped the road, as a failure with its traceback, once."""
        if id(error) in self._recorded:
            return
        self._recorded.add(id(error))
        where = "".join(traceback.format_exception(error)[-4:]).rstrip()
        self.append(f"the road stopped: {error!r}\n{where}")

    def report(self):
        """Prints each failure with its screen and the app's log, then the closing count line;
        answers the exit status."""
        for index, text in enumerate(self):
            print(f"FAIL: {text}\n  the screen then: {self.screens.get(index)}")
        log = self.evidence.keep(bool(self))
        if log:
            print(f"the app's log: {log}")
        print(f"{0 if self else 1} passed, {1 if self else 0} failed")
        return 1 if self else 0
