"""The frame of a real-app script. `script()` reads its arguments (the app; the fake agents' folder
when it runs them; what else the script takes), gives it a sandbox and a list of failures that keeps
the screen of each, and a time limit shorter than ctest's (VARNOK_E2E_TIMEOUT), so that a script out
of time still leaves its evidence. `Script.start()` starts the app for it. At its end, after every
start, nothing the app started may still run: what does is named as a failure. Then the report,
and the exit status.

    def road(scene, app, failures): ...            # the checks, on a started app
    run_road(road, set_up=Scene, agents=True)       # Scene(script) writes the sandbox, has .environment
"""
import contextlib
import os
import signal
import sys

from harness.app import App
from harness.evidence import Evidence, Failures
from harness.leftovers import end_leftovers
from sandbox import app_environment, app_sandbox

# What ending a script takes at worst once its time is up: the app asked and killed, its leftovers
# waited for, the sandbox removed.
ENDING_SECONDS = 40


class ScriptTimedOut(Exception):
    """The script's time ran out before its road ended."""


class Script:
    def __init__(self, sandbox, agents):
        self.binary = sys.argv[1]
        self.agent_bin = sys.argv[2] if agents else None
        self.args = sys.argv[3 if agents else 2:]
        self.sandbox = sandbox
        self.home = f"{sandbox}/home"
        self.state = f"{sandbox}/state"
        self.records = f"{sandbox}/agents"
        self.evidence = Evidence()
        self.failures = Failures(self.evidence)
        self._running = 0

    def environment(self, tester=None, **more):
        """The app's environment in the sandbox (see sandbox.app_environment)."""
        return app_environment(self.sandbox, self.agent_bin, tester, **more)

    @contextlib.contextmanager
    def start(self, environment, driver=True, binary=None, shown=None):
        """Starts the app (this binary, else the script's) and yields it once its window (`shown`,
        when the screen is not X11's) and bridge are there. A failure inside is recorded while the app still shows it. Afterwards the app is
        asked to exit and waited for; once no start of the script runs, nothing it started may run."""
        app = App(binary or self.binary, environment, self.evidence.open_app_log(), driver)
        self._running += 1
        try:
            app.wait_started(**({"shown": shown} if shown else {}))
            yield app
        except Exception as error:
            self.failures.record(error)
            raise
        finally:
            self._running -= 1
            problem = app.end()
            if problem:
                self.failures.append(problem)
            if not self._running:
                self.check_leftovers()

    def check_leftovers(self):
        left = end_leftovers(self.sandbox)
        if left:
            self.failures.append("still running after the app ended: " + "; ".join(left))


def _out_of_time(_signal, _frame):
    raise ScriptTimedOut(f"the script's time ({os.environ['VARNOK_E2E_TIMEOUT']} s less {ENDING_SECONDS} s to end) ran out")


@contextlib.contextmanager
def script(agents=False):
    """Runs the body as the script; exits the process with its status."""
    with app_sandbox() as sandbox:
        run = Script(sandbox, agents)
        if os.environ.get("VARNOK_E2E_TIMEOUT"):
            signal.signal(signal.SIGALRM, _out_of_time)
            signal.alarm(max(int(os.environ["VARNOK_E2E_TIMEOUT"]) - ENDING_SECONDS, 10))
        try:
            yield run
        except Exception as error:
            run.failures.record(error)
        finally:
            signal.alarm(0)
        run.check_leftovers()
    sys.exit(run.failures.report())


def run_road(road, set_up=None, agents=False, driver=True):
    """The whole of a script with one start of the app: `set_up(script)` writes the sandbox and
    answers the scene, whose `environment` the app starts in (without it the scene is the script,
    and the app starts in its environment); then `road(scene, app, failures)`."""
    with script(agents) as run:
        scene = set_up(run) if set_up else run
        with run.start(scene.environment if set_up else run.environment(), driver) as app:
            road(scene, app, run.failures)
