#!/usr/bin/python3
"""The editor's page in headless Chromium, driven by selenium as a user drives it: it loads a
synthetic image, edits, patches, undoes after a reload, keeps two tabs' histories apart, opens a
.zip and refuses a malformed document. Every patched file is compared byte for byte with what
zentrax-stats makes of the same edits. The page is served from 127.0.0.1 only.

Usage: page_test.py --page DIR --stats ZENTRAX_STATS --make-rom MAKE_TEST_ROM --work DIR
Screenshots land in the work folder."""

import argparse
import functools
import http.server
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def serve(folder):
    """A static server on 127.0.0.1, on the first free port of 18230-18239 (any free one after)."""
    handler = functools.partial(QuietHandler, directory=folder)
    for port in list(range(18230, 18240)) + [0]:
        try:
            server = socketserver.ThreadingTCPServer(("127.0.0.1", port), handler)
            break
        except OSError:
            continue
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_stats(*args, state):
    env = dict(os.environ, XDG_STATE_HOME=state, XDG_CONFIG_HOME=state)
    return subprocess.run([ARGS.stats, *args], env=env, check=True, capture_output=True, text=True)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.abspath(ARGS.work)
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        cls.server = serve(os.path.abspath(ARGS.page))
        cls.url = "http://127.0.0.1:%d/index.html" % cls.server.server_address[1]
        cls.rom = os.path.join(cls.work, "zentrax.nes")
        subprocess.run([ARGS.make_rom, cls.rom], check=True)
        with open(cls.rom, "rb") as file:
            cls.original = file.read()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix=self.id().split(".")[-1] + "-", dir=self.work)
        self.state = os.path.join(self.folder, "state")
        self.downloads = os.path.join(self.folder, "downloads")
        os.makedirs(self.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                         "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--window-size=1280,1000",
                         "--user-data-dir=" + os.path.join(self.folder, "profile")):
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.open_page()

    def tearDown(self):
        self.driver.quit()
        shutil.rmtree(os.path.join(self.folder, "profile"), ignore_errors=True)

    # ---- driving the page ----

    def open_page(self):
        self.driver.get(self.url)
        self.wait_idle()

    def wait_idle(self):
        WebDriverWait(self.driver, 20).until(lambda d: d.execute_script(
            "return document.body.dataset.ready === 'true' && document.body.dataset.busy !== 'true'"
            " || document.getElementById('message').open"))

    def screenshot(self, name):
        self.driver.save_screenshot(os.path.join(self.work, name + ".png"))

    def load(self, path):
        picker = self.driver.find_element(By.ID, "rom-input")
        self.driver.execute_script("arguments[0].hidden = false", picker)
        picker.send_keys(path)
        self.driver.execute_script("arguments[0].hidden = true", picker)
        self.wait_idle()

    def messages(self):
        """Dismisses every message box the last action showed; their (title, text) in order."""
        shown = []
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.driver.execute_script("return document.getElementById('message').open"):
                shown.append((self.driver.find_element(By.ID, "message-title").text,
                              self.driver.execute_script(
                                  "return document.getElementById('message-text').textContent")))
                self.driver.find_element(By.ID, "message-ok").send_keys(Keys.ENTER)
                time.sleep(0.05)
            elif self.driver.execute_script("return document.body.dataset.busy !== 'true'"):
                return shown
            else:
                time.sleep(0.02)
        self.fail("the page stayed busy")

    def field(self, stat):
        return self.driver.find_element(By.CSS_SELECTOR, 'input[aria-description^="%s,"]' % stat)

    def type_into(self, stat, text):
        field = self.field(stat)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text)

    def click(self, control_id):
        self.driver.find_element(By.ID, "c%d" % control_id).click()

    def lines(self, control_id):
        return [item.text for item in
                self.driver.find_element(By.ID, "c%d" % control_id).find_elements(By.TAG_NAME, "li")]

    def downloaded(self, name):
        """The bytes of the file downloaded under name; the download folder is emptied."""
        path = os.path.join(self.downloads, name)
        deadline = time.time() + 20
        while time.time() < deadline:
            names = os.listdir(self.downloads)
            if name in names and not any(n.endswith(".crdownload") for n in names):
                with open(path, "rb") as file:
                    data = file.read()
                for leftover in names:
                    os.remove(os.path.join(self.downloads, leftover))
                return data
            time.sleep(0.05)
        self.fail("nothing was downloaded as %s: %s" % (name, os.listdir(self.downloads)))

    def set_by_the_tool(self, source, *edits):
        """The bytes zentrax-stats set makes of a copy of source with the edits."""
        copy = os.path.join(self.folder, "by-the-tool.nes")
        shutil.copyfile(source, copy)
        run_stats("set", "--no-restore-point", copy, *edits, state=self.state)
        with open(copy, "rb") as file:
            return file.read()

    def copy_of_rom(self, name):
        path = os.path.join(self.folder, name)
        shutil.copyfile(self.rom, path)
        return path

    def write_file(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as file:
            file.write(data)
        return path

    # ---- the scenarios ----

    def test_load_edit_patch_and_undo_after_a_reload_match_the_tool(self):
        rom = self.copy_of_rom("zentrax.nes")
        self.load(rom)
        self.assertEqual(self.messages(), [])
        shown = run_stats("show", rom, state=self.state).stdout.split()
        values = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('input[data-stat]'), i => i.value)")
        self.assertEqual(len(values), 60)
        for value in values:
            self.assertIn(value, shown)
        self.assertEqual(self.field("base_top_speed").get_attribute("value"),
                         run_stats("show", rom, state=self.state).stdout.split()[3])

        # Typed hexadecimal stays as typed; a byte field holding 300 writes 44; arrows step.
        self.type_into("top_speed.car2.silver", "$1F")
        self.type_into("top_speed.car1.red", "300")
        before = int(self.field("ai_accel.car3.red").get_attribute("value"))
        self.field("ai_accel.car3.red").send_keys(Keys.ARROW_UP, Keys.ARROW_UP, Keys.PAGE_UP)
        self.assertEqual(self.field("top_speed.car2.silver").get_attribute("value"), "$1F")
        self.assertEqual(self.field("ai_accel.car3.red").get_attribute("value"), str(before + 12))
        # What a screen reader and the tooltip say: the desktop's texts.
        red = self.field("ai_accel.car3.red")
        self.assertEqual(red.get_attribute("aria-label"), "AI car 3, red: acceleration")
        self.assertEqual(red.get_attribute("title"), "ai_accel.car3.red, 0..65535")
        self.assertEqual(self.driver.find_element(By.ID, "c3").get_attribute("aria-label"),
                         "path to rom file")
        self.assertIn("edited", self.field("top_speed.car2.silver").get_attribute("class"))
        self.assertIn("warning", self.field("top_speed.car1.red").get_attribute("class"))
        self.assertEqual(len(self.lines(301)), 3)
        self.screenshot("edited")

        self.click(284)
        self.assertEqual(self.messages(), [("attention", "rom patched")])
        patched = self.downloaded("zentrax.nes")
        self.assertEqual(patched, self.set_by_the_tool(
            rom, "top_speed.car2.silver=31", "top_speed.car1.red=300",
            "ai_accel.car3.red=%d" % (before + 12)))
        self.assertIn("downloaded", self.driver.find_element(By.ID, "outcome").text)
        self.screenshot("patched")

        # After a reload the patched file, picked again, is the same file: its point is listed
        # and undone.
        patched_path = self.write_file("zentrax.nes", patched)
        self.open_page()
        self.load(patched_path)
        self.assertEqual(self.messages(), [])
        history = self.lines(306)
        self.assertTrue(history[0].startswith("point 1 "), history)
        self.click(307)
        shown = self.messages()
        self.assertEqual(len(shown), 1)
        self.assertTrue(shown[0][1].startswith("undid restore point 1"), shown)
        self.assertEqual(self.downloaded("zentrax.nes"), self.original)
        self.screenshot("undone")

    def test_two_tabs_on_two_files_keep_two_histories(self):
        first = self.copy_of_rom("first.nes")
        second = self.copy_of_rom("second.nes")
        tabs = {}
        for name, path, stat, text in (("first", first, "base_top_speed", "17"),
                                       ("second", second, "motor_accel.red", "$1234")):
            if tabs:
                self.driver.switch_to.new_window("tab")
                self.open_page()
            tabs[name] = self.driver.current_window_handle
            self.load(path)
            self.messages()
            self.type_into(stat, text)
            self.click(284)
            self.assertEqual(self.messages(), [("attention", "rom patched")])
            self.downloaded(os.path.basename(path))

        # The first tab patches again; each tab's list then shows its own file's points only.
        self.driver.switch_to.window(tabs["first"])
        self.type_into("base_top_speed", "18")
        self.click(284)
        self.assertEqual(self.messages(), [("attention", "rom patched")])
        first_history = " ".join(self.lines(306))
        self.assertIn("point 2 ", first_history)
        self.assertIn("base_top_speed: 17 -> 18", first_history)
        self.assertNotIn("motor_accel", first_history)
        self.driver.switch_to.window(tabs["second"])
        self.load(second)  # the file as it was: its history is read again
        self.messages()
        second_history = " ".join(self.lines(306))
        self.assertIn("point 1 ", second_history)
        self.assertNotIn("point 2 ", second_history)
        self.assertNotIn("base_top_speed", second_history)
        journals = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const root = await navigator.storage.getDirectory();
              const folder = await root.getDirectoryHandle('restore-points');
              const names = [];
              for await (const name of folder.keys()) names.push(name);
              done(names.sort());
            })();""")
        self.assertEqual(len(journals), 2, journals)
        self.screenshot("second-tab")

    def test_a_patch_waits_while_another_tab_holds_the_files_journal(self):
        rom = self.copy_of_rom("zentrax.nes")
        self.load(rom)
        self.messages()
        first = self.driver.current_window_handle
        journal = self.driver.execute_script("return page.file.journal")
        self.driver.switch_to.new_window("tab")
        self.open_page()
        self.load(rom)  # the same file: the same journal
        self.messages()
        self.driver.execute_script("""
            window.held = new Promise((held) => navigator.locks.request(
                'zentrax-journal-' + arguments[0],
                () => new Promise((release) => { window.release = release; held(); })));""",
                                   journal)
        self.driver.set_script_timeout(10)
        self.driver.execute_async_script("window.held.then(arguments[arguments.length - 1])")

        self.driver.switch_to.window(first)
        self.type_into("base_top_speed", "99")
        self.click(284)
        time.sleep(1)
        # Still waiting: no message, nothing recorded, nothing downloaded.
        self.assertFalse(self.driver.execute_script("return document.getElementById('message').open"))
        self.assertEqual(self.driver.execute_script("return document.body.dataset.busy"), "true")
        self.assertEqual(os.listdir(self.downloads), [])

        second = [handle for handle in self.driver.window_handles if handle != first][0]
        self.driver.switch_to.window(second)
        self.driver.execute_script("window.release()")
        self.driver.switch_to.window(first)
        self.assertEqual(self.messages(), [("attention", "rom patched")])
        self.assertEqual(self.downloaded("zentrax.nes"),
                         self.set_by_the_tool(self.rom, "base_top_speed=99"))
        # The other tab, showing the same file, says its list is behind.
        self.driver.switch_to.window(second)
        WebDriverWait(self.driver, 10).until(lambda d: "Another tab recorded" in
                                             d.find_element(By.ID, "outcome").text)

    def test_a_zip_holding_one_image_opens_and_patches_into_a_download(self):
        archive = os.path.join(self.folder, "dump.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as packed:
            packed.write(self.rom, "zentrax.nes")
            packed.writestr("readme.txt", "a dump")
        self.load(archive)
        self.assertEqual(self.messages(), [])
        self.assertEqual(self.driver.execute_script("return document.body.dataset.state"), "loaded")
        self.type_into("tires.normal.skinny", "%101")
        # The keyboard: Ctrl+S is "patch rom".
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("s").key_up(Keys.CONTROL).perform()
        self.assertEqual(self.messages(), [("attention", "rom patched")])
        self.assertEqual(self.downloaded("zentrax.nes"),
                         self.set_by_the_tool(self.rom, "tires.normal.skinny=5"))
        self.assertIn("dump.zip", self.driver.find_element(By.ID, "outcome").text)

        empty = os.path.join(self.folder, "empty.zip")
        with zipfile.ZipFile(empty, "w") as packed:
            packed.writestr("readme.txt", "no image")
        self.load(empty)
        self.assertEqual(self.messages(),
                         [("Error!", "Cant read file\nempty.zip: it holds no .nes file")])
        # Nothing is loaded after it, as after any failed load.
        self.assertEqual(self.driver.execute_script("return document.body.dataset.state"),
                         "nothingLoaded")
        self.assertEqual(self.driver.find_element(By.ID, "c3").get_attribute("value"), "empty.zip")

    def test_save_patch_export_and_import_give_the_tools_bytes(self):
        rom = self.copy_of_rom("zentrax.nes")
        self.load(rom)
        self.messages()
        self.type_into("ai_accel.car1.gold", "4660")
        for extension, option in (("ips", "--ips"), ("bps", "--bps")):
            Select(self.driver.find_element(By.ID, "patch-format")).select_by_value(extension)
            self.click(302)
            shown = self.messages()
            self.assertEqual(len(shown), 1)
            self.assertEqual(shown[0][0], "attention")
            self.assertTrue(shown[0][1].startswith("patch saved as zentrax.%s (" % extension), shown)
            expected = os.path.join(self.folder, "expected." + extension)
            run_stats("set", rom, "ai_accel.car1.gold=4660", option, expected, state=self.state)
            with open(expected, "rb") as file:
                self.assertEqual(self.downloaded("zentrax." + extension), file.read())
        for extension in ("json", "csv"):
            Select(self.driver.find_element(By.ID, "export-format")).select_by_value(extension)
            self.click(303)
            shown = self.messages()
            self.assertEqual(len(shown), 1)
            self.assertEqual(shown[0][0], "attention")
            self.assertIn("zentrax." + extension, shown[0][1])
            exported = self.write_file("exported." + extension,
                                       self.downloaded("zentrax." + extension))
            # The tool takes the page's document and makes of it what the page's patch makes.
            copy = self.copy_of_rom("imported.nes")
            run_stats("import", copy, exported, state=self.state)
            with open(copy, "rb") as file:
                self.assertEqual(file.read(),
                                 self.set_by_the_tool(self.rom, "ai_accel.car1.gold=4660"))

        # A patch imported into a freshly loaded file previews its edit; patch rom writes it.
        self.load(rom)
        self.messages()
        importer = self.driver.find_element(By.ID, "import-input")
        self.driver.execute_script("arguments[0].hidden = false", importer)
        importer.send_keys(os.path.join(self.folder, "expected.bps"))
        self.assertEqual(self.messages(), [])
        self.assertEqual(self.field("ai_accel.car1.gold").get_attribute("value"), "4660")
        self.click(284)
        self.assertEqual(self.messages(), [("attention", "rom patched")])
        self.assertEqual(self.downloaded("zentrax.nes"),
                         self.set_by_the_tool(self.rom, "ai_accel.car1.gold=4660"))

    def opfs_file(self, script, *args):
        """Runs script (async, with `root`, the private storage's root, and `args`) in the page."""
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const args = Array.from(arguments).slice(0, -1);
            (async () => {
              const root = await navigator.storage.getDirectory();
              %s
            })().then(done, (error) => done('failed: ' + error));""" % script, *args)

    def test_a_file_with_a_handle_is_written_in_place_and_known_after_a_reload(self):
        # A file handle of the private storage stands in for one from the browser's picker: the
        # same calls write it, and after a reload the same handle is the same file.
        pick = """
            const handle = await root.getFileHandle('picked.nes', {create: true});
            if (args[0]) {
              const writable = await handle.createWritable();
              await writable.write(new Uint8Array(args[0]));
              await writable.close();
            }
            loadPicked(await handle.getFile(), handle);
            return 'ok';"""
        held = """
            const handle = await root.getFileHandle('picked.nes');
            return Array.from(new Uint8Array(await (await handle.getFile()).arrayBuffer()));"""
        self.assertEqual(self.opfs_file(pick, list(self.original)), "ok")
        self.wait_idle()
        self.assertEqual(self.messages(), [])
        self.assertIn("by the file itself", self.driver.find_element(By.ID, "identity").text)
        self.type_into("motor_accel.black", "$ABCD")
        self.click(284)
        self.assertEqual(self.messages(), [("attention", "rom patched")])
        self.assertIn("written in place", self.driver.find_element(By.ID, "outcome").text)
        self.assertEqual(bytes(self.opfs_file(held)),
                         self.set_by_the_tool(self.rom, "motor_accel.black=43981"))
        self.assertEqual(os.listdir(self.downloads), [])

        self.open_page()
        self.assertEqual(self.opfs_file(pick, None), "ok")
        self.wait_idle()
        self.messages()
        self.assertTrue(self.lines(306)[0].startswith("point 1 "), self.lines(306))
        self.click(307)
        self.assertTrue(self.messages()[0][1].startswith("undid restore point 1"))
        self.assertEqual(bytes(self.opfs_file(held)), self.original)

    def test_opened_from_the_folder_it_loads_and_patches(self):
        self.driver.get("file://" + os.path.join(os.path.abspath(ARGS.page), "index.html"))
        self.wait_idle()
        self.load(self.copy_of_rom("zentrax.nes"))
        self.assertEqual(self.messages(), [])
        self.type_into("top_speed.car3.mega", "%1111")
        self.click(284)
        self.assertEqual(self.messages(), [("attention", "rom patched")])
        self.assertEqual(self.downloaded("zentrax.nes"),
                         self.set_by_the_tool(self.rom, "top_speed.car3.mega=15"))

    def test_once_loaded_it_works_without_the_server(self):
        server = serve(os.path.abspath(ARGS.page))
        try:
            self.driver.get("http://127.0.0.1:%d/index.html" % server.server_address[1])
            self.wait_idle()
            self.driver.set_script_timeout(20)
            self.assertEqual(self.driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                navigator.serviceWorker.ready.then(async () => {
                  const cache = await caches.open('zentrax-page');
                  while ((await cache.keys()).length < 7) await new Promise((r) => setTimeout(r, 50));
                  done('ready');
                });"""), "ready")
        finally:
            server.shutdown()
            server.server_close()
        self.driver.refresh()
        self.wait_idle()
        self.load(self.copy_of_rom("zentrax.nes"))
        self.assertEqual(self.messages(), [])
        self.assertEqual(self.driver.execute_script("return document.body.dataset.state"), "loaded")

    def test_failures_show_the_messages_and_the_page_goes_on(self):
        # From no focus the first Tab goes to the path field, the next to "view"; Enter on a
        # focused button presses it.
        body = self.driver.find_element(By.TAG_NAME, "body")
        body.send_keys(Keys.TAB)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "c3")
        ActionChains(self.driver).send_keys(Keys.TAB, Keys.TAB).perform()
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "c284")
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.assertEqual(self.messages(), [
            ("error", "you didnt set path to rom file, or file size of rom is 0bytes")])
        self.load(self.write_file("empty.nes", b""))
        self.assertEqual(self.messages()[0][:1], ("Error!",))
        self.load(self.write_file("other.nes", b"\0" * 70000))
        self.assertEqual(self.messages(), [("Error!", "Unknown ROM")])
        huge = self.write_file("huge.nes", b"")
        os.truncate(huge, 17 * 1024 * 1024)
        self.load(huge)
        self.assertEqual(self.messages(), [("Error!", "Programm cant allocate free memory")])

        self.load(self.copy_of_rom("zentrax.nes"))
        self.messages()
        importer = self.driver.find_element(By.ID, "import-input")
        self.driver.execute_script("arguments[0].hidden = false", importer)
        importer.send_keys(self.write_file("broken.json", b'{"format": "zentrax-stats/1", "stats": {'))
        shown = self.messages()
        self.assertEqual(len(shown), 1)
        self.assertEqual(shown[0][0], "error")
        self.assertIn("parse error at line 1, column 41", shown[0][1])
        # The page is still alive and the fields still the file's.
        self.type_into("base_top_speed", "1")
        self.click(284)
        self.assertEqual(self.messages(), [("attention", "rom patched")])
        self.screenshot("after-failures")

        # A file dropped on the page loads as a picked one does.
        self.driver.execute_script("""
            const data = new DataTransfer();
            data.items.add(new File([new Uint8Array(arguments[0])], 'dropped.nes'));
            document.getElementById('window').dispatchEvent(
                new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
            """, list(self.original))
        WebDriverWait(self.driver, 20).until(lambda d: d.execute_script(
            "return document.getElementById('c3').value === 'dropped.nes'"
            " && document.body.dataset.busy !== 'true'"))
        self.assertEqual(self.messages(), [])
        self.assertEqual(self.field("base_top_speed").get_attribute("value"),
                         str(self.original[0x2DBBE]))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--stats", required=True)
    parser.add_argument("--make-rom", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
