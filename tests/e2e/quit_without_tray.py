#!/usr/bin/python3
"""Quitting where nothing shows the tray icon, in the real app with a fake agent that keeps working.

The session bus starts without a StatusNotifier watcher and the screen without an XEmbed tray.
Ctrl+Q (a real key press) asks the quit question, drawn on the screen; closing the question leaves
the app running. While a tray host is there (an XEmbed tray, then a watcher that appears later),
closing the main window only hides it. Once the host is gone again, closing the main window asks
the question too: Enter answers Cancel and keeps the app and its agent; "Quit now", reached on purpose,
ends the app with status 0 and its agent with it.

Run on a display with a session bus: on_virtual_display.sh quit_without_tray.py VARNOK FAKE_AGENT_BIN
"""
import ctypes
import os
import subprocess

from desktop import _x11, close_windows, close_windows_named, main_window_shown, wait_for, window_drawn_problem, windows_named
from fakes.session_services import SessionServices
from harness.script import run_road
from sandbox import make_repo, write_json

PROJECT, CARD = "0a0a0a0a", "c0000001"
QUESTION = b"Quit Varnok"


class XEmbedTray:
    """An XEmbed system tray as far as the app can tell: a window owning the screen's tray selection."""

    def __init__(self):
        self.x11 = _x11()
        self.x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.display = ctypes.c_void_p(self.x11.XOpenDisplay(None))
        root = ctypes.c_ulong(self.x11.XDefaultRootWindow(self.display))
        self.window = ctypes.c_ulong(self.x11.XCreateSimpleWindow(self.display, root, 0, 0, 1, 1, 0, 0, 0))
        selection = ctypes.c_ulong(self.x11.XInternAtom(self.display, b"_NET_SYSTEM_TRAY_S0", 0))
        self.x11.XSetSelectionOwner(self.display, selection, self.window, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XDestroyWindow(self.display, self.window)
        self.x11.XCloseDisplay(self.display)


class Shop:
    """A project whose one card's fake agent holds its turn, so that it keeps working."""

    def __init__(self, run):
        sandbox = self.sandbox = run.sandbox
        self.app_log = run.evidence.app_log
        self.environment = run.environment()
        os.makedirs(f"{sandbox}/home")
        write_json(f"{sandbox}/home/.claude.json", {"hasCompletedOnboarding": True})
        repo = make_repo(f"{sandbox}/repos/shop")
        write_json(f"{sandbox}/state/active.json", {"activeProjectId": PROJECT, "introduced": True})
        write_json(f"{sandbox}/state/projects/{PROJECT}/project.json",
                   {"name": "Shop", "repos": [{"name": "app", "path": repo, "defaultBranch": "main"}]})
        write_json(f"{sandbox}/state/projects/{PROJECT}/board.json", {"version": 2, "tasks": [
            {"id": CARD, "title": "Keep working", "body": "Work, please.", "column": "ready", "agent": "claude",
             "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["app"], "baseByRepo": {"app": "main"}}]})
        with open(f"{sandbox}/agents/{CARD}.script", "w") as script:
            script.write("hold")


def agent_log(sandbox):
    try:
        with open(f"{sandbox}/agents/{CARD}.log") as log:
            return log.read()
    except OSError:
        return ""


def holding(sandbox):
    return " holding" in agent_log(sandbox)


def main_window():
    """The main window, found by the title its page gives it (a name X11 holds as UTF-8 only where xdotool looks)."""
    found = subprocess.run(["xdotool", "search", "--name", "^Varnok \u2014 Shop$"], capture_output=True, text=True,
                           timeout=10).stdout.split()
    return [int(window) for window in found]


def press_in_main_window(keys):
    """Real key presses (XTEST) into the main window once it has the focus."""
    window = main_window()
    if window:
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window[0])], check=False, timeout=10)
        subprocess.run(["xdotool", "key", keys], check=False, timeout=10)


def question_drawn(failures, how):
    if not wait_for(lambda: windows_named(QUESTION), 20):
        failures.append(f"{how} did not ask while the agent works")
        return False
    if not wait_for(lambda: window_drawn_problem(QUESTION) is None, 10):
        failures.append(f"the question {how} asked is not drawn: {window_drawn_problem(QUESTION)}")
        return False
    return True


def check_ctrl_q_asks(process, failures):
    press_in_main_window("ctrl+q")
    if not question_drawn(failures, "Ctrl+Q"):
        return
    close_windows_named(QUESTION)
    if not wait_for(lambda: not windows_named(QUESTION), 10) or process.poll() is not None:
        failures.append("closing the question did not leave the app running")


def check_close_only_hides(app, process, failures, host):
    if not wait_for(lambda: app.call("tray_shown") == ("ok", True), 10):
        failures.append(f"the app did not see {host}")
        return
    close_windows(main_window())
    if not wait_for(lambda: not main_window_shown(), 10):
        failures.append(f"with {host}, closing the main window did not hide it")
    if windows_named(QUESTION) or process.poll() is not None:
        failures.append(f"with {host}, closing the main window quit")
    app.call("window_show")
    wait_for(main_window_shown, 10)


def answer_question(keys):
    question = windows_named(QUESTION)[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", str(question)], check=False, timeout=10)
    subprocess.run(["xdotool", "key", "--delay", "150", *keys], check=False, timeout=10)


def check_close_quits(app, process, sandbox, failures):
    if not wait_for(lambda: app.call("tray_shown") == ("ok", False), 10):
        failures.append("the app still sees a tray host after it went")
        return
    close_windows(main_window())
    if not question_drawn(failures, "closing the main window without a tray"):
        return
    # Enter alone answers Cancel, the answer that keeps the working agent.
    answer_question(["Return"])
    if not wait_for(lambda: not windows_named(QUESTION), 10) or process.poll() is not None:
        failures.append("Enter in the quit question did not keep the app running")
        return
    if not holding(sandbox) or "ended" in agent_log(sandbox):
        failures.append("Enter in the quit question ended the working agent")
    app.call("window_show")
    wait_for(main_window_shown, 10)
    close_windows(main_window())
    if not question_drawn(failures, "closing the main window a second time"):
        return
    # "Quit now" is reached on purpose: one step back from Cancel, then Enter.
    answer_question(["shift+Tab", "Return"])
    try:
        status = process.wait(30)
    except subprocess.TimeoutExpired:
        failures.append("Quit now did not end the app")
        return
    if status != 0:
        failures.append(f"the app ended with status {status}")


def check_quiet_start(app_log, failures):
    """A desktop without any tray is no fault: the app says nothing critical about it."""
    with open(app_log, errors="replace") as log:
        critical = [line.strip() for line in log if "CRITICAL" in line]
    if critical:
        failures.append(f"the app started without a tray host with: {critical[:3]}")


def quit_without_tray(shop, app, failures):
    if not wait_for(lambda: holding(shop.sandbox), 60):
        failures.append("the app did not start its agent")
        return
    check_quiet_start(shop.app_log, failures)
    check_ctrl_q_asks(app.process, failures)
    tray = XEmbedTray()
    check_close_only_hides(app.bridge, app.process, failures, "an XEmbed tray")
    tray.close()
    wait_for(lambda: app.bridge.call("tray_shown") == ("ok", False), 10)
    services = SessionServices()
    if not wait_for(services.registered_items, 10):
        failures.append("the tray icon did not register with the watcher that came later")
    check_close_only_hides(app.bridge, app.process, failures, "a StatusNotifier watcher that came later")
    services.leave_watcher()
    check_close_quits(app.bridge, app.process, shop.sandbox, failures)


if __name__ == "__main__":
    run_road(quit_without_tray, set_up=Shop, agents=True, driver=False)
