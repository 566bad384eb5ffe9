"""What a person does to a card in the main window's page: select it, open its Files tab and a file
of its diff, press a button of its pane's head."""


def select_card(page, card_id):
    page.run("document.querySelector(arguments[0]).click()", f'[data-card="{card_id}"]')


def open_files_tab(page, card_id):
    select_card(page, card_id)
    tab = "[...document.querySelectorAll('.pane-tabs [role=tab]')].find((tab) => tab.textContent === 'Files')"
    page.wait_for(f"return !!{tab}", 30)
    page.run(f"{tab}.click()")


def press_head_button(page, card_id, label, seconds=60):
    """Selects the card and presses its pane's button once the button is there and enabled; answers
    whether it was."""
    select_card(page, card_id)
    button = ("[...document.querySelectorAll('.pane-buttons button')]"
              ".find((button) => button.textContent === arguments[0] && !button.disabled)")
    if not page.wait_for(f"return !!{button}", seconds, label):
        return False
    page.run(f"{button}.click()", label)
    return True


def open_diff_file(page, path, seconds=30):
    """Opens the file in the Files tab's list of changed files; answers whether the list holds it."""
    row = "[...document.querySelectorAll('.file-list .file-row')].find((row) => row.textContent.includes(arguments[0]))"
    if not page.wait_for(f"return !!{row}", seconds, path):
        return False
    page.run(f"{row}.click()", path)
    return True
