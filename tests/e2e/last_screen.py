#!/usr/bin/python3
"""The main window's last screen in the real app: the page keeps what it drew of the open board,
with the version of the board file it drew, and the shell a picture of the window beside it; at the
next start the picture is drawn over the window before the page's first content, the main page the
shell serves carries the copy, and both go once the page's own board is drawn.

Run on a display with a session bus: on_virtual_display.sh last_screen.py VARNOK
"""
import os

from desktop import screen_pixels, wait_for, wait_redrawn, whole_screen
from gi.repository import GdkPixbuf
from harness.script import script
from sandbox import make_repo, read_json, write_json

PROJECT = "5c4ee700"
TITLES = ["Draw the first screen", "Keep the last one", "Show it at the next start"]
TILE = '[data-card="c0000002"]'
PANE_TITLE = ".review-pane h2"
# The card pane's box inside its border, which the copy keeps empty.
PANE_BOX = """const pane = document.querySelector('.review-pane'), box = pane.getBoundingClientRect();
return [Math.ceil(box.left + pane.clientLeft), Math.ceil(box.top + pane.clientTop), Math.floor(pane.clientWidth), Math.floor(pane.clientHeight)];"""
SERVED_PAGE = "const done = arguments[arguments.length - 1]; fetch('/index.html').then((r) => r.text()).then(done, (e) => done(String(e)));"


def file_version(path):
    """The version the shell gives a file's content (FNV-1a over its bytes, 16 hex digits)."""
    value = 14695981039346656037
    with open(path, "rb") as file:
        for byte in file.read():
            value = ((value ^ byte) * 1099511628211) % (1 << 64)
    return f"{value:016x}"


def set_up(run):
    os.makedirs(f"{run.sandbox}/home")
    with open(f"{run.sandbox}/home/.gitconfig", "w") as config:
        config.write("[user]\n\tname = Screen Test\n\temail = screen@example.com\n")
    api = make_repo(f"{run.sandbox}/repos/api")
    project = f"{run.state}/projects/{PROJECT}"
    write_json(f"{run.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT, "openProjectIds": [PROJECT]})
    write_json(f"{project}/project.json", {"name": "Screens", "repos": [{"name": "api", "path": api, "defaultBranch": "main"}]})
    write_json(f"{project}/board.json", {"version": 2, "tasks": [
        {"id": f"c000000{index + 1}", "title": title, "body": title + ".", "column": "backlog",
         "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}}
        for index, title in enumerate(TITLES)]})
    return f"{project}/board.json"


def kept_screen_problem(state, board):
    """What is wrong with the kept screen as the first start left it, or None."""
    kept = read_json(f"{state}/last-screen.json", None)
    if not kept:
        return "the page kept no last screen"
    if kept.get("project") != PROJECT or kept.get("board") != file_version(board):
        return f"the kept screen names {kept.get('project')} at {kept.get('board')}, not the board file as it is"
    missing = [title for title in TITLES if title not in kept.get("html", "")]
    return f"the kept screen lacks {missing}" if missing else None


def kept_picture_problem(state):
    """What is wrong with the picture the first start left beside its copy, or None."""
    path = f"{state}/last-screen.png"
    if not os.path.exists(path):
        return "the shell kept no picture of the window"
    mode = os.stat(path).st_mode & 0o777
    return None if mode == 0o600 else f"the window's picture is readable by others ({oct(mode)})"


def colours_in(path, box):
    """The colours of a box (x, y, width, height) of the PNG file."""
    x, y, width, height = box
    picture = GdkPixbuf.Pixbuf.new_from_file(path)
    pixels, stride, channels = picture.get_pixels(), picture.get_rowstride(), picture.get_n_channels()
    return {bytes(pixels[row * stride + column * channels: row * stride + column * channels + 3])
            for row in range(y, y + height) for column in range(x, x + width)}


def picture_with_card_shown(run, app, board):
    """Picks a card, changes the board behind it, and answers the colours of the card pane's box in
    the picture kept of the window then."""
    picture = f"{run.state}/last-screen.png"
    app.page.run(f"document.querySelector('{TILE}').click()")
    app.page.wait_drawn(PANE_TITLE, TITLES[1])
    pane = app.page.run(PANE_BOX)
    taken = os.stat(picture).st_mtime_ns
    cards = read_json(board)
    cards["tasks"][0]["body"] = "Draw it sooner."
    write_json(board, cards)
    if not wait_for(lambda: kept_screen_problem(run.state, board) is None and os.stat(picture).st_mtime_ns != taken, 30):
        return None
    return colours_in(picture, pane)


def picture_order_problem(log):
    """Whether the picture was drawn before the page's first content, as the log tells."""
    picture, content = log.find("window main: last picture drawn"), log.find("window main: first content drawn")
    if picture < 0:
        return "the second start drew no picture of the window"
    if content < 0 or content < picture:
        return "the page's first content came before the window's picture"
    return None


def main():
    with script() as run:
        board = set_up(run)
        environment = run.environment()
        with run.start(environment) as app:
            app.page.wait_drawn(TILE, TITLES[1])
            if not wait_for(lambda: kept_screen_problem(run.state, board) is None, 30):
                run.failures.append(kept_screen_problem(run.state, board))
            if not wait_for(lambda: kept_picture_problem(run.state) is None, 30):
                run.failures.append(kept_picture_problem(run.state))
            # A start shows no card: the picture has the pane's box in its colour alone, as the copy does.
            colours = picture_with_card_shown(run, app, board)
            if colours is None:
                run.failures.append("no picture was kept of the board changed with a card shown")
            elif len(colours) != 1:
                run.failures.append(f"the picture shows the card pane's card ({len(colours)} colours in its box)")
        second_start = os.path.getsize(run.evidence.app_log)
        with run.start(environment) as app:
            served = app.page.run_async(SERVED_PAGE)
            if 'id="last-screen"' not in served or TITLES[2] not in served:
                run.failures.append("the main page the shell serves does not carry the last screen")
            app.page.wait_drawn(TILE, TITLES[1])
            if not wait_for(lambda: app.page.run("return document.getElementById('last-screen') === null"), 10):
                run.failures.append("the last screen stayed over the page after its board was drawn")
            if not wait_for(lambda: picture_order_problem(run.evidence.app_log_since(second_start)) is None, 10):
                run.failures.append(picture_order_problem(run.evidence.app_log_since(second_start)))
            # The picture is off the window: what the page draws next is on the screen.
            screen = whole_screen()
            before = screen_pixels(screen)
            app.page.run(f"document.querySelector('{TILE}').click()")
            if not wait_redrawn(screen, before):
                run.failures.append("the screen did not change when a card was picked: the picture stayed over the page")


if __name__ == "__main__":
    main()
