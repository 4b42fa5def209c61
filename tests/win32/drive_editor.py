#!/usr/bin/env python3
"""Drives zentrax-editor.exe under Wine as a user would, on a virtual X server with a window
manager: it starts the editor with a synthetic image on its command line, checks the window's
title, client size, values and Tab order, types into a word field, steps another with the Up
key, clicks "patch rom", reads the message box, compares the file's bytes, and clicks "undo last
patch" to get the file back. Screenshots of each step are kept in the work folder.

drive_editor.py --editor EXE --peek EXE --make-rom EXE --work DIR [--dpi N] [--deep]

--dpi sets Windows' dots per inch (96, 120, 144) for the run; --deep puts the image in a folder
whose path is longer than the 260 characters the old file dialogs take.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

TITLE = "Zentrax stats editor"
CLIENT = [1000, 700]

# Where the synthetic image keeps each group of stats, written out here on their own: the file
# offsets of the recognised revision. (table, count, stride, first byte, width, high bytes on)
GROUPS = [
    (0x2DBBE, 1, 1, 0, "byte", 0),  # base top speed
    (0x2F4C, 7, 1, 0, "split", 7),  # motor acceleration: seven low bytes, then seven high
    (0x2DD8B, 5, 2, 0, "word", 0),  # tires, normal row
    (0x2DD8B + 10, 5, 2, 0, "word", 0),  # tires, yellow AI rare row
    (0x2DC91, 21, 3, 1, "byte", 0),  # top speed, the middle byte of three
    (0x2DCFD, 21, 2, 0, "word", 0),  # AI acceleration
]
FIRST_IDS = [56, 57, 64, 70, 82, 103]

PATCH, HISTORY, UNDO = 284, 306, 307


def stat_bytes(table, index, stride, first, width, high):
    at = table + index * stride + first
    if width == "byte":
        return [at]
    if width == "split":
        return [at, at + high]
    return [at, at + 1]


def decode(rom):
    """Every value field's id with the value the file holds and the offsets of its bytes."""
    stats = {}
    for group, (table, count, stride, first, width, high) in enumerate(GROUPS):
        for index in range(count):
            offsets = stat_bytes(table, index, stride, first, width, high)
            value = sum(rom[at] << (8 * n) for n, at in enumerate(offsets))
            stats[FIRST_IDS[group] + index] = (value, offsets)
    return stats


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class Session:
    """Xvfb, openbox and a Wine prefix of the test's own, all inside the work folder."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        home = work / "home"
        for sub in ("", "config", "state", "data", "cache"):
            (home / sub).mkdir(parents=True, exist_ok=True)
        self.env = dict(os.environ)
        self.env.update(
            HOME=str(home),
            XDG_CONFIG_HOME=str(home / "config"),
            XDG_STATE_HOME=str(home / "state"),
            XDG_DATA_HOME=str(home / "data"),
            XDG_CACHE_HOME=str(home / "cache"),
            WINEPREFIX=str(work / "wine"),
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree,mshtml=",
            LANG="C.UTF-8",
            LC_ALL="C.UTF-8",
        )
        self.env.pop("WAYLAND_DISPLAY", None)

    def start_display(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        self.processes.append(xvfb)
        os.close(write)
        with os.fdopen(read) as pipe:
            display = pipe.readline().strip()
        check(display, "Xvfb gave no display")
        self.env["DISPLAY"] = ":" + display
        wm = subprocess.Popen(
            ["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        self.processes.append(wm)
        time.sleep(0.5)

    def prepare_wine(self, dpi):
        prefix = self.work / "wine"
        if not (prefix / "system.reg").exists():
            subprocess.run(["/usr/lib/wine/wine64", "wineboot", "--init"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=self.env, check=True)
        # The screen's dots per inch, where Windows keeps them.
        for key in (r"HKCU\Control Panel\Desktop",
                    r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
            subprocess.run(["/usr/lib/wine/wine64", "reg", "add", key, "/v", "LogPixels", "/t",
                            "REG_DWORD", "/d", str(dpi), "/f"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=self.env, check=True)
        # Wine's own fonts, so that the captions' buttons and texts show the right glyphs.
        fonts = prefix / "drive_c" / "windows" / "Fonts"
        fonts.mkdir(parents=True, exist_ok=True)
        for font in Path("/usr/share/wine/fonts").iterdir():
            if not (fonts / font.name).exists():
                shutil.copy(font, fonts / font.name)

    def wine(self, *args, **kwargs):
        return subprocess.run(["/usr/lib/wine/wine64", *args], env=self.env, **kwargs)

    def x(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              check=True).stdout

    def close(self):
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def scaled(pixels, dpi):
    """A length of the 96-dpi layout at dpi, rounded as Windows' MulDiv rounds."""
    return (pixels * dpi + 48) // 96


def hidden_digits(control):
    """What a text box shows of its text: the characters that stand outside its client area."""
    xs = control.get("chars", [])
    if not xs:
        return ""
    step = xs[-1] - xs[-2] if len(xs) > 1 else 1
    text = control["text"]
    return "".join(c for c, x in zip(text, xs) if x < 0 or x + step > control["width"])


class Driver:
    def __init__(self, session, peek, shots, dpi=96):
        self.dpi = dpi
        self.session = session
        self.peek_exe = peek
        self.shots = shots
        self.window = None
        self.origin = (0, 0)
        self.shot_count = 0

    def peek(self, what):
        result = self.session.wine(self.peek_exe, what, capture_output=True, text=True,
                                   encoding="utf-8")
        return json.loads(result.stdout) if result.returncode == 0 and result.stdout else None

    def wait_for(self, what, test, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = test()
            if found:
                return found
            time.sleep(0.2)
        raise Failure("timed out waiting for " + what)

    def find_window(self):
        def search():
            result = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^" + TITLE + "$"],
                env=self.session.env, capture_output=True, text=True)
            ids = result.stdout.split()
            return ids[-1] if ids else None

        self.window = self.wait_for("the editor's window", search)
        info = self.session.x("xwininfo", "-id", self.window)
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        self.origin = (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]))
        return int(fields["Width"]), int(fields["Height"])

    def click(self, control_id):
        """Clicks the middle of what the window shows of a control now."""
        window = self.texts()
        x, y, w, h = window["controls"][str(control_id)]["rect"]
        left, top = max(x, 0), max(y, 0)
        right, bottom = min(x + w, window["client"][0]), min(y + h, window["client"][1])
        check(left < right and top < bottom, f"control {control_id} is out of view")
        self.session.x("xdotool", "mousemove", str(self.origin[0] + (left + right) // 2),
                       str(self.origin[1] + (top + bottom) // 2), "click", "1")

    def in_view(self, control_id):
        window = self.texts()
        x, y, w, h = window["controls"][str(control_id)]["rect"]
        return x >= 0 and y >= 0 and x + w <= window["client"][0] and y + h <= window["client"][1]

    def keys(self, *keys):
        self.session.x("xdotool", "key", "--delay", "30", *keys)

    def type(self, text):
        self.session.x("xdotool", "type", "--delay", "30", text)

    def screenshot(self, name):
        self.shot_count += 1
        path = self.shots / f"{self.shot_count:02d}-{name}.png"
        self.session.x("import", "-window", "root", str(path))
        return path

    def window_shot(self, path):
        """The editor's window with its frame, as a person sees it."""
        extents = self.session.x("xprop", "-id", self.window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = [int(n) for n in extents.split("=")[1].split(",")]
        x, y = self.origin
        width, height = (scaled(n, self.dpi) for n in CLIENT)
        geometry = f"{width + left + right}x{height + top + bottom}+{x - left}+{y - top}"
        self.session.x("import", "-window", "root", "-crop", geometry, "+repage", str(path))

    def settles(self, what, read, expected, timeout=10):
        """Waits until read() gives expected: the editor takes its input in its own time."""
        deadline = time.monotonic() + timeout
        while True:
            found = read()
            if found == expected:
                return
            if time.monotonic() > deadline:
                raise Failure(f"{what}: {found!r}, expected {expected!r}")
            time.sleep(0.2)

    def control(self, control_id):
        return self.texts()["controls"][str(control_id)]["text"]

    def dialog(self, timeout=20):
        return self.wait_for("a dialog", lambda: self.peek("dialog"), timeout)

    def message(self, timeout=20):
        box = self.dialog(timeout)
        return {"title": box["title"], "text": box["text"]}

    def dismiss(self, key="Return"):
        self.keys(key)
        self.wait_for("the dialog to close", lambda: self.peek("dialog") is None)

    def texts(self):
        window = self.peek("window")
        check(window is not None, "the editor's window cannot be looked into")
        return window


def run(args):
    work = Path(args.work).resolve()
    shutil.rmtree(work / "run", ignore_errors=True)
    (work / "run").mkdir(parents=True)
    shots = work / "screenshots"
    shutil.rmtree(shots, ignore_errors=True)
    shots.mkdir(parents=True)

    session = Session(work)
    editor_process = None
    try:
        session.prepare_wine(args.dpi)
        # Restore points of earlier runs would be listed and undone.
        shutil.rmtree(work / "home" / "state", ignore_errors=True)
        for folder in (work / "wine" / "drive_c" / "users").glob("*/AppData/Local/zentrax"):
            shutil.rmtree(folder, ignore_errors=True)
        session.start_display()
        folder = work / "run"
        if args.deep:
            # Past the 260 characters of the old file dialogs, in folders of 40 characters.
            while len(windows_path(folder)) <= 300:
                folder = folder / ("deep-folder-" + "x" * 28)
            folder.mkdir(parents=True)
        rom_path = folder / "game.nes"
        if args.make_rom.endswith(".exe"):
            session.wine(args.make_rom, windows_path(rom_path), check=True)
        else:
            subprocess.run([args.make_rom, str(rom_path)], check=True)
        original = rom_path.read_bytes()
        stats = decode(original)

        editor_process = subprocess.Popen(
            ["/usr/lib/wine/wine64", args.editor, windows_path(rom_path)], env=session.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        driver = Driver(session, args.peek, shots, args.dpi)

        # The window: its title, its client area at this screen's dots per inch, the 60 values
        # of the file, each shown whole.
        client = [scaled(n, args.dpi) for n in CLIENT]
        size = driver.find_window()
        screen = [int(n) for n in session.x("xdpyinfo").split("dimensions:")[1].split()[0]
                  .split("x")]
        extents = session.x("xprop", "-id", driver.window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = [int(n) for n in extents.split("=")[1].split(",")]
        framed = [client[0] + left + right, client[1] + top + bottom]
        fits = framed[0] <= screen[0] and framed[1] <= screen[1]
        # On the screen, caption and all; the whole layout when it fits, else scroll bars.
        x, y = driver.origin
        check(x - left >= 0 and y - top >= 0 and x + size[0] + right <= screen[0]
              and y + size[1] + bottom <= screen[1],
              f"the window at {driver.origin}, {size} is not on the {screen} screen")
        if fits:
            check(list(size) == client, f"client area {size}, expected {client}")
        window = driver.wait_for(
            "the values", lambda: (w := driver.texts())["controls"]["103"]["text"] and w)
        check(window["title"] == TITLE, f"title {window['title']!r}")
        if fits:
            check(window["client"] == client,
                  f"client area {window['client']}, expected {client}")
        else:
            check(window["client"][0] < client[0] and window["client"][1] < client[1],
                  f"client area {window['client']} of a {client} layout with scroll bars")
        check(window["controls"]["3"]["text"] == windows_path(rom_path),
              f"path field {window['controls']['3']['text']!r}")
        shown = {int(i): c["text"] for i, c in window["controls"].items()}
        wrong = [f"{i}: shows {shown.get(i)!r}, the file holds {value}"
                 for i, (value, _) in stats.items() if shown.get(i) != str(value)]
        check(not wrong, "value fields: " + "; ".join(wrong))
        cut = [f"{i}: {c['text']!r} hides {hidden_digits(c)!r}"
               for i, c in window["controls"].items() if int(i) in stats and hidden_digits(c)]
        check(not cut, "value fields shown in part: " + "; ".join(cut))
        check(window["controls"]["56"]["rect"][:2] == [scaled(480, args.dpi), scaled(130, args.dpi)],
              f"field 56 stands at {window['controls']['56']['rect']}")
        driver.screenshot("loaded")
        if args.dpi == 96 and not args.deep:
            driver.window_shot(work / "zentrax-editor-windows.png")

        # No control has the focus at first; Tab walks the controls in the table's order and
        # Shift+Tab back, from one end to the other.
        check(window["focus"] is None, f"focus at start on {window['focus']}")
        for expected in (3, 4, 284, 57):
            driver.keys("Tab")
            driver.settles("Tab went to", lambda: driver.texts()["focus"], expected)
        driver.keys("shift+Tab")
        driver.settles("Shift+Tab went to", lambda: driver.texts()["focus"], 284)

        # Ctrl+O is "view": the open dialog starts at the loaded file, proposing its name, with
        # the one filter; cancelled, it changes nothing.
        driver.keys("ctrl+o")
        dialog = driver.dialog()
        check(dialog["title"] == "set path to Zentrax Nes rom file", f"open dialog {dialog}")
        shown = [text for _, text in dialog["controls"]]
        check("game.nes" in shown, f"the open dialog proposes none of {shown}")
        if args.deep:
            check(driver.peek("window") is not None, "the window is gone behind the dialog")
        check("rom file (*.nes)" in shown, f"the open dialog's filter is none of {shown}")
        driver.screenshot("open-dialog")
        driver.dismiss("Escape")
        driver.settles("path field after a cancel", lambda: driver.control(3),
                       windows_path(rom_path))

        # Type a word value; step another with the Up key.
        typed_id, stepped_id = 103, 104
        # Five digits, each of which must show while the field has the focus.
        typed = 10000 + (stats[typed_id][0] + 12345) % 55536
        driver.click(typed_id)
        driver.keys("End", "shift+Home")
        driver.type(str(typed))
        driver.settles("the typed field shows", lambda: driver.control(typed_id), str(typed))
        focused = driver.texts()["controls"][str(typed_id)]
        check(not hidden_digits(focused),
              f"while typing, {focused['text']!r} hides {hidden_digits(focused)!r}: "
              f"{focused}")
        stepped = min(stats[stepped_id][0] + 1, 65535)
        driver.click(stepped_id)
        driver.keys("Up")
        driver.settles("the typed field shows", lambda: driver.control(typed_id), str(typed))
        driver.settles("the stepped field shows", lambda: driver.control(stepped_id),
                       str(stepped))
        pending = driver.control(301)
        check("ai_accel.car1.standart" in pending and "ai_accel.car1.red" in pending,
              f"pending edits panel: {pending!r}")
        driver.screenshot("edited")

        # "patch rom": the message, then exactly the two words in the file.
        driver.click(PATCH)
        box = driver.message()
        driver.screenshot("patched")
        check(box == {"title": "attention", "text": "rom patched"}, f"message {box}")
        driver.dismiss()
        patched = rom_path.read_bytes()
        expected = bytearray(original)
        for control_id, value in ((typed_id, typed), (stepped_id, stepped)):
            for n, at in enumerate(stats[control_id][1]):
                expected[at] = (value >> (8 * n)) & 0xFF
        check(len(patched) == len(original), "the patch changed the file's length")
        wrong = [f"0x{at:X}: {patched[at]:02X}, expected {expected[at]:02X}"
                 for at in range(len(original)) if patched[at] != expected[at]]
        check(not wrong, "file after the patch: " + "; ".join(wrong[:20]))
        driver.settles("pending edits after the patch", lambda: driver.control(301), "")
        driver.wait_for("the patch's restore point in the list", lambda: driver.control(306))

        # "undo last patch" brings the file back and says so.
        if driver.in_view(UNDO):
            driver.click(UNDO)
        else:
            # Beyond the screen's edge: Tab from the list before it scrolls it into view.
            driver.click(HISTORY)
            driver.keys("Tab")
            driver.settles("the undo button in view", lambda: driver.in_view(UNDO), True)
            driver.keys("space")
        box = driver.message()
        driver.screenshot("undone")
        check(box["title"] == "attention" and box["text"].startswith("undid restore point 1"),
              f"message after undo {box}")
        driver.dismiss()
        check(rom_path.read_bytes() == original, "the file after undo is not the original")
        for control_id in (typed_id, stepped_id):
            driver.settles(f"field {control_id} after undo", lambda: driver.control(control_id),
                           str(stats[control_id][0]))
        driver.screenshot("after-undo")

        # Closing the window ends the program with status 0, asking nothing.
        driver.keys("alt+F4")
        status = editor_process.wait(timeout=20)
        check(status == 0, f"exit status {status}")
        editor_process = None
    finally:
        if editor_process is not None:
            editor_process.terminate()
        session.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--editor", required=True)
    parser.add_argument("--peek", required=True)
    parser.add_argument("--make-rom", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--deep", action="store_true")
    args = parser.parse_args()
    try:
        run(args)
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        print("screenshots in", Path(args.work).resolve() / "screenshots", file=sys.stderr)
        return 1
    print("passed; screenshots in", Path(args.work).resolve() / "screenshots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
