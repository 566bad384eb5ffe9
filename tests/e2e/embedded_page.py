#!/usr/bin/python3
"""The real app's page under WebKitWebDriver: the embedded page at its configured size, real commands
and their refusals through the page's bridge, an event back through the backend, the view's zoom,
the page's script policy and origin, a frame without a bridge, the legal dialog's frame, and the
capture shortcut pressed on the keyboard.

Run on a display with a session bus: on_virtual_display.sh embedded_page.py VARNOK VERSION
"""
import platform
import subprocess

from desktop import holds
from harness.script import run_road

# Calls a command through the page's own bridge and answers {ok} or {error}.
INVOKE = """
  const [cmd, args, done] = arguments;
  window.__VARNOK_BRIDGE__.invoke(cmd, args).then(
    (ok) => done({ ok: ok === undefined ? null : ok }),
    (error) => done({ error: String(error) }));"""

SHORTCUT, SENTINEL = "CommandOrControl+Alt+Shift+N", "CommandOrControl+Alt+Shift+M"


def invoke(page, command, args=None):
    return page.run_async(INVOKE, command, args or {})


def check_window(page, failures):
    url, title, rect = page.ask("url"), page.ask("title"), page.ask("window/rect")
    if (url, title, [rect["width"], rect["height"]]) != ("varnok://localhost/index.html", "Varnok", [1280, 820]):
        failures.append(f"the main window shows {url} titled {title!r} at {rect['width']} x {rect['height']}")


def check_commands(page, version, failures):
    machine = invoke(page, "machine_os")
    if not isinstance(machine.get("ok", {}).get("name"), str) or machine["ok"].get("arch") != platform.machine():
        failures.append(f"machine_os answered {machine}")
    expected = [
        ("plugin:app|version", {}, {"ok": version}),
        ("plugin:window|start_dragging", {}, {"error": "Command plugin:window|start_dragging not allowed by ACL"}),
        ("plugin:fs|read_text_file", {"path": "/etc/hostname"}, {"error": "forbidden path: /etc/hostname"}),
        ("plugin:opener|open_url", {"url": "file:///etc/passwd"}, {"error": "Not allowed to open url file:///etc/passwd"}),
    ]
    for command, args, answer in expected:
        if (got := invoke(page, command, args)) != answer:
            failures.append(f"{command} {args} answered {got}, not {answer}")


def check_event_comes_back(page, failures):
    heard = page.run_async("""
        const done = arguments[0];
        const stop = window.__VARNOK_BRIDGE__.listen("e2e-ping", (event) => { stop(); done(event.payload); });
        window.__VARNOK_BRIDGE__.invoke("plugin:event|emit", { event: "e2e-ping", payload: { n: 1 } });""")
    if heard != {"n": 1}:
        failures.append(f"the page's event came back as {heard}")


def check_zoom(page, failures):
    """The page zooms its own view: at twice the size it is half as wide, in CSS pixels."""
    widths = page.run_async("""
        const [invoke, done] = [window.__VARNOK_BRIDGE__.invoke, arguments[0]];
        const before = window.innerWidth;
        const until = Date.now() + 10000;
        const zoomed = () => {
          if (window.innerWidth === before && Date.now() < until) return setTimeout(zoomed, 20);
          const width = window.innerWidth;
          invoke("plugin:webview|set_webview_zoom", { value: 1 }).then(() => done([before, width]));
        };
        invoke("plugin:webview|set_webview_zoom", { value: 2 }).then(zoomed);""")
    if widths != [1280, 640]:
        failures.append(f"the page's widths before and at zoom 2 are {widths}")


def check_inline_scripts_refused(page, failures):
    # An inline script the policy allowed would run as it is inserted.
    ran = page.run("""
        window.__inlineRan = false;
        const script = document.createElement("script");
        script.textContent = "window.__inlineRan = true";
        document.body.append(script);
        return window.__inlineRan;""")
    if ran is not False:
        failures.append("an inline script ran under the page's policy")


def check_origin_kept(page, failures):
    page.run('location.href = "https://example.com/"')
    # A refused address announces nothing: the window is watched for a while.
    if not holds(lambda: page.ask("url") == "varnok://localhost/index.html", 1):
        failures.append(f"the window went to {page.ask('url')}")


def check_frame_without_bridge(page, failures):
    """A frame, even of our own origin, has no bridge and cannot call through the page's. The page
    emits an event of its own after the frame's try: once it is back, the frame's would have been too."""
    outcome = page.run_async("""
        const done = arguments[0];
        const bridge = window.__VARNOK_BRIDGE__;
        let heard = false;
        const stop = bridge.listen("from-frame", () => { heard = true; });
        const frame = document.createElement("iframe");
        frame.addEventListener("load", () => {
          const message = { kind: "invoke", id: 1, cmd: "plugin:event|emit", args: { event: "from-frame" } };
          frame.contentDocument.dispatchEvent(new CustomEvent("varnok:post", { detail: JSON.stringify(message) }));
          const after = bridge.listen("after-frame", () => {
            after();
            stop();
            const frame_bridge = typeof frame.contentWindow.__VARNOK_BRIDGE__;
            frame.remove();
            done({ bridge: frame_bridge, heard });
          });
          bridge.invoke("plugin:event|emit", { event: "after-frame" });
        });
        frame.src = "/panel.html";
        document.body.append(frame);""")
    if outcome != {"bridge": "undefined", "heard": False}:
        failures.append(f"a frame of our own origin: {outcome}")


LEGAL_FRAME = "document.querySelector('.legal-frame')?.contentDocument"


def legal_page(page):
    """The path of the document the legal dialog's frame shows, once it is loaded."""
    return page.run(f"const doc = {LEGAL_FRAME}; return doc && doc.readyState === 'complete' ? doc.location.pathname : null")


def check_legal_dialog(page, failures):
    """The legal dialog's frame runs no script, switches documents by its links and stays in the legal folder."""
    page.run('window.dispatchEvent(new CustomEvent("varnok-legal", { detail: "terms" }))')
    if not page.wait_for(f"const doc = {LEGAL_FRAME}; return doc?.readyState === 'complete' && doc.location.pathname === '/legal/terms.html'", 20):
        failures.append(f"the legal dialog shows {legal_page(page)}, not the terms")
        return
    ran = page.run(f"""
        const doc = {LEGAL_FRAME};
        const script = doc.createElement("script");
        script.textContent = "document.title = 'ran'";
        doc.body.append(script);
        doc.body.insertAdjacentHTML("beforeend", '<a id="out" href="/index.html">out</a>');
        doc.getElementById("out").click();
        return doc.title === "ran";""")
    if ran:
        failures.append("a script inserted into the legal page ran")
    # A link that is not followed announces nothing: the frame is watched for a while.
    if not holds(lambda: legal_page(page) == "/legal/terms.html", 1):
        failures.append(f"a link out of the legal folder took the frame to {legal_page(page)}")
    page.run(f"{LEGAL_FRAME}.querySelector('a[href=\"privacy.html\"]').click()")
    if not page.wait_for(f"return {LEGAL_FRAME}?.location.pathname === '/legal/privacy.html' && {LEGAL_FRAME}.readyState === 'complete'", 20):
        failures.append(f"the privacy link took the frame to {legal_page(page)}")
    facts = page.run("""return [document.querySelector(".legal-dialog .tabs [aria-current=page]").textContent,
                                document.querySelector(".legal-frame").getAttribute("sandbox")]""")
    if facts != ["Privacy", "allow-same-origin allow-scripts"]:
        failures.append(f"the legal dialog's tab and frame sandbox are {facts}")
    if (problem := page.drawn_problem(".legal-frame")) is not None:
        failures.append(f"the legal frame is not drawn: {problem}")
    page.run('document.querySelector(".legal-dialog").close()')


def register(page, shortcut):
    page.run_async("""
        const [shortcut, done] = arguments;
        const bridge = window.__VARNOK_BRIDGE__;
        const handler = bridge.callback((event) => window.__presses.push(event));
        bridge.invoke("plugin:global-shortcut|register", { shortcuts: [shortcut], handler }).then(done);""", shortcut)


def presses(page, count):
    """The presses the page heard, once there are that many (or all of them after 20 s)."""
    page.wait_for("return window.__presses.length >= arguments[0]", 20, count)
    return page.run("return window.__presses")


def check_capture_shortcut(page, failures):
    """The capture shortcut pressed on the keyboard reaches the page until it is given up. After it
    is given up, a second shortcut's press is the mark: the first one's would have come before it."""
    page.run("window.__presses = []")
    register(page, SHORTCUT)
    subprocess.run(["xdotool", "key", "ctrl+alt+shift+n"], check=True)
    pressed = [{"shortcut": SHORTCUT, "state": "Pressed"}, {"shortcut": SHORTCUT, "state": "Released"}]
    if (heard := presses(page, 2)) != pressed:
        failures.append(f"the shortcut's presses reached the page as {heard}")
        return
    invoke(page, "plugin:global-shortcut|unregister", {"shortcuts": [SHORTCUT]})
    register(page, SENTINEL)
    subprocess.run(["xdotool", "key", "ctrl+alt+shift+n", "ctrl+alt+shift+m"], check=True)
    marked = [{"shortcut": SENTINEL, "state": "Pressed"}, {"shortcut": SENTINEL, "state": "Released"}]
    if (heard := presses(page, 4)) != pressed + marked:
        failures.append(f"after the shortcut was given up the page heard {heard}")
    invoke(page, "plugin:global-shortcut|unregister", {"shortcuts": [SENTINEL]})


def embedded_page(run, app, failures):
    page = app.page
    # The page has mounted its root (and so signalled ready): without a project, the start screen.
    if not page.wait_for("return !!document.querySelector('.start h1')", 20):
        failures.append("the page showed no start screen")
        return
    check_window(page, failures)
    check_commands(page, run.args[0], failures)
    check_event_comes_back(page, failures)
    check_zoom(page, failures)
    check_inline_scripts_refused(page, failures)
    check_origin_kept(page, failures)
    check_frame_without_bridge(page, failures)
    check_legal_dialog(page, failures)
    check_capture_shortcut(page, failures)


if __name__ == "__main__":
    run_road(embedded_page)
