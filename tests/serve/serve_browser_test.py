"""pak serve in headless Chromium: the winners, the marks, the filter, an image
and a script previewed, the per-pak view; a screenshot of each view lands in
ARTEFACT_DIR. Usage: serve_browser_test.py PAK ARTEFACT_DIR [unittest arguments]"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import servetest  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

PAK = None
ARTEFACTS = None
WAIT_SECONDS = 60  # a bound on each wait, never a measurement

folder = None
server = None
browser = None


def setUpModule():
    global folder, server, browser
    folder = servetest.GameFolder(PAK)
    server = servetest.Server([PAK], folder.game)
    options = webdriver.ChromeOptions()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,900", "--lang=ja"]:
        options.add_argument(argument)
    options.binary_location = "/usr/bin/chromium"
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    browser.set_page_load_timeout(WAIT_SECONDS)
    browser.get(server.url)


def tearDownModule():
    if browser is not None:
        browser.quit()
    if server is not None:
        server.stop()
    if folder is not None:
        folder.remove()


def wait(condition, what):
    return WebDriverWait(browser, WAIT_SECONDS).until(lambda _: condition(), message=what)


def rows():
    """The list's drawn rows as lists of cell texts, read in one go: the page
    redraws its rows as it scrolls and as pages arrive."""
    return browser.execute_script(
        "return [...document.querySelectorAll('#list .row:not(.loading)')]"
        ".map(row => [...row.children].map(cell => cell.innerText));")


def click_row(name):
    """Clicks the drawn row showing name, waiting until it is there."""
    def attempt():
        return browser.execute_script(
            "const row = [...document.querySelectorAll('#list .row:not(.loading)')]"
            ".find(row => [...row.children].some(cell => cell.innerText === arguments[0]));"
            "if (row) row.click(); return !!row;", name)
    wait(attempt, "a row showing " + name)


def cells_of(name):
    found = [cells for cells in rows() if name in cells]
    return found[0] if found else None


def set_filter(text):
    box = browser.find_element(By.ID, "filter")
    # As a person edits it: clear() alone sends no input event.
    box.send_keys(Keys.CONTROL, "a")
    box.send_keys(Keys.DELETE)
    if text:
        box.send_keys(text)


def element(by, value, what):
    """The element once the page has drawn it: the lists arrive after the page."""
    return wait(lambda: browser.find_element(by, value), what)


def game_view():
    element(By.CSS_SELECTOR, "#sources li[data-view=files]", "the game view's entry").click()
    set_filter("")
    wait(lambda: cells_of("script\\start.txt") is not None, "the game view's rows")


def shot(name):
    path = os.path.join(ARTEFACTS, name + ".png")
    browser.save_screenshot(path)
    return path


class Page(unittest.TestCase):
    def test_1_the_game_view_shows_the_winners_and_marks(self):
        game_view()
        by_name = {cells[0]: cells for cells in rows()}
        self.assertEqual(by_name["script\\start.txt"][2], "0patch.pak")
        self.assertEqual(by_name["cg\\ev01.bmp"][2], "data.pak")
        self.assertEqual(by_name["script\\ソース.txt"][2], "loose file")
        self.assertIn("shadows 1", by_name["script\\start.txt"][3])
        self.assertIn("shadows 1", by_name["script\\ソース.txt"][3])
        self.assertIn("prefix", by_name["cg\\ev02.bmp"][3])
        self.assertIn("problem", by_name["video\\op.bin"][3])
        # The pak that is no pak is said at the top, not hidden.
        banner = element(By.ID, "banner", "the banner")
        wait(lambda: "broken.pak" in banner.text, "the broken pak in the banner")
        self.assertTrue(banner.is_displayed())
        shot("serve-game-view")

    def test_2_the_filter_compares_as_the_game_does(self):
        game_view()
        set_filter("表")
        wait(lambda: sorted(cells[0] for cells in rows()) == ["cg\\表紙.png", "表.txt"], "two names with 表")
        set_filter("SCRIPT/start")
        wait(lambda: [cells[0] for cells in rows()] == ["script\\start.txt"], "the filter with / and capitals")
        shot("serve-filter")

    def test_3_an_image_preview_loads(self):
        game_view()
        click_row("cg\\ev01.bmp")
        image = wait(lambda: browser.find_element(By.CSS_SELECTOR, "#preview img"), "the image element")
        wait(lambda: browser.execute_script("return arguments[0].complete && arguments[0].naturalWidth", image),
             "the image to load")
        self.assertEqual(browser.execute_script("return arguments[0].naturalWidth", image), servetest.IMAGE_WIDTH)
        self.assertEqual(browser.execute_script("return arguments[0].naturalHeight", image), servetest.IMAGE_HEIGHT)
        shot("serve-image")

    def test_4_a_script_shows_its_japanese_text_with_line_numbers(self):
        game_view()
        # The loose file wins; the pak's script it shadows is one click away.
        click_row("script\\ソース.txt")
        wait(lambda: "ルーズファイルのソース" in browser.find_element(By.ID, "preview").text, "the loose text")
        link = wait(lambda: browser.find_element(By.CSS_SELECTOR, "#preview .shadow-list a"), "the shadowed entry")
        link.click()
        wait(lambda: "こんにちは、世界。" in browser.find_element(By.ID, "preview").text, "the pak's script")
        lines = browser.find_elements(By.CSS_SELECTOR, "#preview .text .line")
        self.assertEqual(lines[2].find_element(By.CSS_SELECTOR, ".ln").text, "3")
        self.assertEqual(lines[3].find_element(By.CSS_SELECTOR, ".tx").text, "「ソース」を表示します。")
        self.assertIn("code page 932", browser.find_element(By.CSS_SELECTOR, "#preview .body .meta").text)
        shot("serve-text")

    def test_5_the_pak_view_shows_the_header_and_marks_shadowed_entries(self):
        element(By.XPATH, "//ul[@id='sources']/li[span[text()='data.pak']]", "data.pak's entry").click()
        # The game view shows the same name: wait for the pak's own header and columns.
        wait(lambda: "Version\n4" in browser.find_element(By.ID, "pakHeader").text, "data.pak's header")
        wait(lambda: len(cells_of("script\\start.txt") or []) > 5, "data.pak's entries")
        header = browser.find_element(By.ID, "pakHeader").text
        self.assertIn("Version\n4", header)
        self.assertIn("“harbor”", header)
        self.assertIn("0x00001234", header)
        self.assertIn("shadowed", cells_of("script\\start.txt")[5])
        self.assertNotIn("shadowed", cells_of("cg\\ev01.bmp")[5])
        # Index order: the numbers count up from 0.
        self.assertEqual([int(r[0]) for r in rows()], list(range(len(rows()))))
        shot("serve-pak-view")

    def test_6_other_bytes_show_as_hex_pages(self):
        click_row("data\\blob.bin")
        hex_view = wait(lambda: browser.find_element(By.CSS_SELECTOR, "#preview .hex"), "the hex view")
        self.assertTrue(hex_view.text.startswith("00000000  03 0a 11 18"))
        wait(lambda: "page 1 of 3" in browser.find_element(By.ID, "preview").text, "the pager")
        browser.find_element(By.XPATH, "//div[@class='pager']/button[2]").click()
        wait(lambda: "page 2 of 3" in browser.find_element(By.ID, "preview").text, "the second page")
        wait(lambda: browser.find_element(By.CSS_SELECTOR, "#preview .hex").text.startswith("00001000"),
             "the second page's bytes")
        shot("serve-hex")

    def test_7_a_broken_pak_says_why(self):
        element(By.XPATH, "//ul[@id='sources']/li[span[contains(text(),'broken.pak')]]", "broken.pak's entry").click()
        problems = wait(lambda: browser.find_element(By.CSS_SELECTOR, "#pakHeader .problems"), "the problems")
        self.assertTrue(problems.text)
        shot("serve-broken-pak")


if __name__ == "__main__":
    PAK = sys.argv.pop(1)
    ARTEFACTS = sys.argv.pop(1)
    os.makedirs(ARTEFACTS, exist_ok=True)
    unittest.main()
