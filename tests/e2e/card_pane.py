#!/usr/bin/python3
"""The card pane in the real app, driven with the real keyboard, pointer and clipboard: Enter and a
double-click open a card on its Task tab; the application menu opens and closes over it and leaves
it as it was; the Files tab reads the open file again after a rebase; an image pasted into a new
comment is listed, saved and named in the comment.

Run on a display with a session bus: on_virtual_display.sh card_pane.py VARNOK
"""
import contextlib
import os
import subprocess

from desktop import save_screen, wait_for
from harness.script import run_road
from sandbox import git, make_repo, read_json, write_json

PROJECT = "0e0f0a0b"
CARD = "c0000001"
TILE = f'[data-card="{CARD}"]'

# Holds an 8 × 8 PNG on the clipboard, as an image program does after a copy, until it is ended.
CLIPBOARD_OWNER = """
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf, Gtk
image = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, 8, 8)
image.fill(0x1F7FCCFF)
Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_image(image)
print("ready", flush=True)
Gtk.main()
"""


class Pane:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.state = run.state
        self.environment = run.environment("Pane")
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.worktree = f"{self.project_dir}/work/{CARD}/api"
        self.set_up()

    def set_up(self):
        """A card in Review whose work is committed on its branch, while main has moved on: README.md
        gained a line. No agent runs: the card keeps no session to bring back."""
        os.makedirs(f"{self.sandbox}/home")
        with open(f"{self.sandbox}/home/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Pane Test\n\temail = pane@example.com\n")
        api = make_repo(f"{self.sandbox}/repos/api")
        with open(f"{api}/README.md", "w") as readme:
            readme.write("# Api\n")
        git(api, "add", "README.md")
        git(api, "commit", "-q", "-m", "readme")
        git(api, "worktree", "add", "-q", "-b", f"varnok/{CARD}", self.worktree, "main")
        with open(f"{self.worktree}/notes.txt", "w") as notes:
            notes.write("first\nsecond\n")
        git(self.worktree, "add", "notes.txt")
        git(self.worktree, "commit", "-q", "-m", "notes")
        with open(f"{api}/README.md", "a") as readme:
            readme.write("Read me first.\n")
        git(api, "commit", "-q", "-am", "main moves on")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Pane", "repos": [{"name": "api", "path": api, "defaultBranch": "main"}]})
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": [{
            "id": CARD, "title": "Write the notes", "body": "Write the notes, please.", "column": "review",
            "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"},
            "branch": f"varnok/{CARD}", "started": True, "ranAt": "2026-12-01T10:01:00.000Z",
            "reachedReviewBy": "agent", "agent": "claude"}]})

    def card(self):
        tasks = read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]
        return next((task for task in tasks if task["id"] == CARD), {})


def shoot(name):
    """The screen as a person sees it, into the build's shots folder when one is named."""
    folder = os.environ.get("VARNOK_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        save_screen(f"{folder}/{name}.png")


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


def screen_point(page, selector):
    """The middle of the element on the screen."""
    return page.run("""
        const box = document.querySelector(arguments[0]).getBoundingClientRect();
        return [Math.round(window.screenX + box.left + box.width / 2), Math.round(window.screenY + box.top + box.height / 2)];""",
                    selector)


def click_text(page, selector, text):
    page.run("[...document.querySelectorAll(arguments[0])].find((element) => element.textContent === arguments[1]).click()",
             selector, text)


def task_tab_shown(page, failures, how):
    if not page.wait_for("return document.querySelector('.review-pane .pane-tabs button.on')?.textContent === 'Task'", 10):
        shown = page.run("return document.querySelector('.review-pane .pane-tabs button.on')?.textContent")
        failures.append(f"{how} left the pane on its {shown} tab")
        return
    try:
        page.wait_drawn(".review-pane .card-editor", seconds=10)
    except AssertionError as problem:
        failures.append(f"{how}: the card editor is {problem}")


def check_opening_on_the_task_tab(page, failures):
    """Enter on the focused tile, then a double-click on it while the Files tab shows."""
    page.wait_drawn(TILE)
    # The road puts no agent on PATH: the start-up's check says so above the board, which moves the
    # tile down. The double-click goes to the tile's place, so it waits for that notice first.
    page.wait_drawn(".notice.blocking", seconds=30)
    page.run("document.querySelector(arguments[0]).focus()", TILE)
    xdotool("key", "Return")
    task_tab_shown(page, failures, "Enter on the card")
    click_text(page, ".review-pane .pane-tabs button", "Files")
    if not page.wait_for("return document.querySelector('.review-pane .pane-tabs button.on')?.textContent === 'Files'", 10):
        failures.append("the Files tab did not open")
    x, y = screen_point(page, TILE)
    # Both clicks go to the display at once: the toolkit counts two presses as a double-click only
    # within its double-click time (400 ms), and a pause between them, which a busy machine can
    # stretch by hundreds of milliseconds, would make them two single clicks.
    xdotool("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "0", "1")
    task_tab_shown(page, failures, "a double-click on the card")


def check_menu_over_the_pane(page, failures):
    """The application menu, opened and closed with the pointer while the card's editor shows."""
    x, y = screen_point(page, ".app-badge .badge")
    xdotool("mousemove", str(x), str(y), "click", "1")
    try:
        page.wait_drawn(".app-menu .menu-head", seconds=10)
    except AssertionError as problem:
        failures.append(f"the application menu is {problem}")
        return
    shoot("card-pane-under-the-menu")
    # The menu closes on a press elsewhere: the pane's title, which does nothing itself.
    x, y = screen_point(page, ".review-pane .pane-title")
    xdotool("mousemove", str(x), str(y), "click", "1")
    if not page.wait_for("return document.querySelector('.app-menu') === null", 10):
        failures.append("a click beside the application menu left it open")
    task_tab_shown(page, failures, "the menu opened and closed over the card")
    page.wait_drawn(TILE)


def file_lines(page):
    return page.run("return [...document.querySelectorAll('.open-file .file-view .line-text')].map((line) => line.textContent)")


def check_rebase_reads_the_file_again(page, failures):
    """README.md open as its text from the tree; Rebase brings main's line into it, without Refresh."""
    click_text(page, ".review-pane .pane-tabs button", "Files")
    if not page.wait_for("return !!document.querySelector('.file-list .filter')", 30):
        failures.append("the Files tab shows no file list")
        return
    click_text(page, ".file-list .filter button", "All")
    if not page.wait_for("return [...document.querySelectorAll('.file-tree .tree-file')].some((row) => row.textContent.includes('README.md'))", 20):
        failures.append("the tree does not list README.md")
        return
    page.run("[...document.querySelectorAll('.file-tree .tree-file')].find((row) => row.textContent.includes('README.md')).click()")
    if not wait_for(lambda: file_lines(page) == ["# Api"], 20):
        failures.append(f"README.md before the rebase reads {file_lines(page)}")
        return
    click_text(page, ".review-pane button", "Rebase")
    if not wait_for(lambda: file_lines(page) == ["# Api", "Read me first."], 30):
        failures.append(f"after Rebase the open README.md still reads {file_lines(page)}")
        return
    try:
        page.wait_drawn(".open-file .file-view .line-text", "Read me first.", seconds=10)
    except AssertionError as problem:
        failures.append(f"main's line after the rebase is {problem}")
    shoot("card-pane-after-rebase")


@contextlib.contextmanager
def image_on_clipboard():
    owner = subprocess.Popen(["/usr/bin/python3", "-c", CLIPBOARD_OWNER], stdout=subprocess.PIPE, text=True)
    try:
        if owner.stdout.readline().strip() != "ready":
            raise RuntimeError("the clipboard's owner did not start")
        yield
    finally:
        owner.terminate()
        owner.wait(10)


def check_pasted_image_in_a_comment(pane, page, failures):
    """Ctrl+V with an image on the clipboard, in the form of a comment on a line of the diff."""
    click_text(page, ".file-list .filter button", "Changed")
    line = "[...document.querySelectorAll('.review-diff tr')].find((row) => row.textContent.includes('second'))"
    if not page.wait_for(f"return !!{line}", 20):
        failures.append("the diff shows no line 'second'")
        return
    page.run(f"{line}.querySelector('.diff-gutter').click()")
    if not page.wait_for("return document.activeElement === document.querySelector('.comment-form textarea')", 10):
        failures.append("the comment form's text area did not take the focus")
        return
    with image_on_clipboard():
        xdotool("key", "ctrl+v")
        try:
            page.wait_drawn(".comment-form .attached-name", "pasted-", seconds=15)
        except AssertionError as problem:
            form = page.run("return document.querySelector('.comment-form').textContent + ' | ' + document.querySelector('.comment-form textarea').value")
            failures.append(f"the pasted image in the comment form is {problem}; the form holds {form!r}")
            return
    shoot("card-pane-pasted-image")
    name = page.run("return document.querySelector('.comment-form .attached-name').textContent")
    click_text(page, ".comment-form button", "Add comment")
    if not wait_for(lambda: len(pane.card().get("draft", [])) == 1, 20):
        failures.append(f"the comment is not in board.json: {pane.card().get('draft')}")
        return
    image = f"{pane.project_dir}/work/{CARD}/_scratch/{name}"
    body = pane.card()["draft"][0].get("body")
    if body != f"Pasted image: {image}":
        failures.append(f"the comment's body is {body!r}")
    if not os.path.isfile(image):
        failures.append(f"the pasted image is not saved at {image}")


def card_pane(pane, app, failures):
    check_opening_on_the_task_tab(app.page, failures)
    check_menu_over_the_pane(app.page, failures)
    check_rebase_reads_the_file_again(app.page, failures)
    check_pasted_image_in_a_comment(pane, app.page, failures)


if __name__ == "__main__":
    run_road(card_pane, set_up=Pane)
