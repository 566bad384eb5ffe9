"""A small WebDriver client for the desktop tests: WebKitWebDriver starts the app (with --automation)
and runs scripts in its main page. The app inherits the driver's environment and its output."""
import json
import socket
import subprocess
import time
import urllib.error
import urllib.request

from drawn import DRAWN_SCRIPT


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class PageDriver:
    def __init__(self, binary, environment, log=subprocess.DEVNULL, driver="/usr/bin/WebKitWebDriver"):
        port = _free_port()
        self.base = f"http://127.0.0.1:{port}"
        self.process = subprocess.Popen([driver, f"--port={port}"], env=environment, stdout=log, stderr=log)
        self.session = None
        for _ in range(100):
            try:
                self._request("GET", "/status")
                break
            except OSError:
                time.sleep(0.1)
        created = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}})
        self.session = f"/session/{created['sessionId']}"
        self._request("POST", f"{self.session}/timeouts", {"script": 30000})

    def _request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"content-type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.read().decode()}") from None

    def run(self, script, *args):
        """Runs a script in the page and answers what it returns."""
        return self._request("POST", f"{self.session}/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        """Runs a script that answers by calling its last argument, and answers what it was called with."""
        return self._request("POST", f"{self.session}/execute/async", {"script": script, "args": list(args)})

    def ask(self, what):
        """What the session answers for one of its facts: "url", "title", "window/rect"."""
        return self._request("GET", f"{self.session}/{what}")

    def set_size(self, width, height):
        """Resizes the driven window so that its page is width x height."""
        self._request("POST", f"{self.session}/window/rect", {"width": width, "height": height})

    def type_into(self, selector, text):
        """Types text into the page's element as the driver's keyboard does, key after key
        (on any display server, X11's key faking needs none); "\ue007" is Enter."""
        element = self._request("POST", f"{self.session}/element", {"using": "css selector", "value": selector})
        self._request("POST", f"{self.session}/element/{next(iter(element.values()))}/value", {"text": text})

    def switch_to(self, page):
        """Drives the window whose page is `page` ("index.html", "panel.html"); answers whether one is.
        The driver lists a window once it was shown."""
        for handle in self._request("GET", f"{self.session}/window/handles"):
            try:
                self._request("POST", f"{self.session}/window", {"handle": handle})
                if self.run("return location.pathname") == f"/{page}":
                    return True
            except RuntimeError as error:
                # A window that closed since the listing (the panel, once it filed its card) is not the one.
                if '"no such window"' not in str(error):
                    raise
        return False

    def wait_for(self, script, seconds=30, *args):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                if self.run(script, *args):
                    return True
            except RuntimeError:
                pass
            time.sleep(0.1)
        return False

    def drawn_problem(self, selector, text=None):
        """Why no element the selector finds (holding the text, when given) is drawn, or None."""
        return self.run(DRAWN_SCRIPT, selector, text)

    def wait_drawn(self, selector, text=None, seconds=30):
        """Waits until an element the selector finds (holding the text, when given) is drawn where a
        person sees it; fails with the reason it was not."""
        deadline = time.monotonic() + seconds
        problem = "not looked at yet"
        while time.monotonic() < deadline:
            try:
                problem = self.drawn_problem(selector, text)
            except RuntimeError as error:
                problem = str(error)
            if problem is None:
                return
            time.sleep(0.1)
        raise AssertionError(f"not drawn: {problem}")

    def drag(self, source, target, height=0.5):
        """Drags with the real pointer from the middle of one element of the page to a point of another:
        its horizontal middle, `height` of the way down."""
        points = self.run("""
            const point = (selector, height) => {
              const box = document.querySelector(selector).getBoundingClientRect();
              return [Math.round(window.screenX + box.left + box.width / 2), Math.round(window.screenY + box.top + box.height * height)];
            };
            return [point(arguments[0], 0.5), point(arguments[1], arguments[2])];""", source, target, height)
        (x1, y1), (x2, y2) = points
        subprocess.run(["xdotool", "mousemove", str(x1), str(y1), "mousedown", "1"], check=True)
        # The toolkit's drag follows motion events; a drop needs a few of them over the target.
        for step in range(1, 31):
            subprocess.run(["xdotool", "mousemove", str(x1 + (x2 - x1) * step // 30), str(y1 + (y2 - y1) * step // 30)], check=True)
            time.sleep(0.05)
        for _ in range(5):
            subprocess.run(["xdotool", "mousemove_relative", "--", "1", "1"], check=True)
            time.sleep(0.1)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

    def close(self):
        try:
            if self.session:
                self._request("DELETE", self.session)
        except (OSError, RuntimeError):
            pass
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
