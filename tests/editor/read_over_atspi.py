#!/usr/bin/python3
"""The editor as a screen reader meets it: started on a virtual X server with a session bus of
its own, its value fields are found over AT-SPI by their names, and their values and texts are
read, set, and read again, as Orca would.

Usage: read_over_atspi.py EDITOR MAKE_TEST_ROM
Exits 77 (skipped) when Xvfb, dbus-run-session or pyatspi is missing."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def main():
    if len(sys.argv) == 3:
        # Outside the session bus: make one, with a display of its own, and run again inside.
        for tool in ("Xvfb", "dbus-run-session"):
            if shutil.which(tool) is None:
                print(f"{tool} is missing")
                return SKIP
        with tempfile.TemporaryDirectory() as work:
            display = free_display()
            xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten",
                                     "tcp"], stderr=subprocess.DEVNULL)
            try:
                env = dict(os.environ, DISPLAY=display, XDG_STATE_HOME=f"{work}/state",
                           XDG_CONFIG_HOME=f"{work}/config", XDG_RUNTIME_DIR=work,
                           QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           NO_AT_BRIDGE="0", GTK_MODULES="")
                tools = [os.path.abspath(tool) for tool in sys.argv[1:]]
                return subprocess.call(["dbus-run-session", "--", sys.executable, __file__,
                                        *tools, work], env=env, timeout=120,
                                       stderr=subprocess.STDOUT)
            finally:
                xvfb.terminate()
                xvfb.wait()
    return inside(*sys.argv[1:])


def free_display():
    for number in range(120, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(
                f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise SystemExit("no free X display")


def inside(editor, make_rom, work):
    try:
        import pyatspi
    except ImportError:
        print("python3-pyatspi is missing")
        return SKIP
    import time
    # The registry daemon, as a desktop session starts it.
    for launcher in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"):
        if os.path.exists(launcher):
            subprocess.Popen([launcher, "--launch-immediately"])
            break
    # Named like one of Qt's own options: after "--" it is the editor's file all the same.
    rom = os.path.join(work, "-reverse")
    subprocess.check_call([make_rom, rom])
    app_process = subprocess.Popen([editor, "--", "-reverse"], cwd=work)
    failures = []
    try:
        app = None
        for _ in range(100):
            time.sleep(0.2)
            desktop = pyatspi.Registry.getDesktop(0)
            app = next((a for a in desktop if a is not None and a.name == "zentrax-editor"), None)
            if app is not None and find(app, "patch rom") is not None:
                break
        if app is None:
            print("the editor never showed up over AT-SPI")
            return 1
        checks(app, rom, failures)
    finally:
        app_process.terminate()
        app_process.wait(timeout=10)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def find(node, name, role=None):
    import pyatspi
    return pyatspi.findDescendant(
        node, lambda n: n is not None and n.name == name and (role is None or n.getRole() == role),
        True)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def checks(app, rom, failures):
    import pyatspi
    import time
    cases = [
        # field name, what the synthetic image holds there
        ("AI car 2, gold: acceleration", None),
        ("car 1, standart: top speed", None),
    ]
    for name, _ in cases:
        field = find(app, name, pyatspi.ROLE_SPIN_BUTTON)
        if field is None:
            failures.append(f"no spin button named {name!r}")
            continue
        value = field.queryValue()
        shown = text_of(field)
        if not shown.isdigit():
            failures.append(f"{name}: text {shown!r} is no number")
            continue
        print(f"{name}: value {value.currentValue}, text {shown!r}")
        if value.currentValue != int(shown):
            failures.append(f"{name}: value {value.currentValue}, text {shown!r}")
        maximum = value.maximumValue
        if maximum not in (255, 65535):
            failures.append(f"{name}: maximum {maximum}")
        # A value set over AT-SPI goes in as if typed: the text and the pending-edits panel
        # follow.
        wanted = 17 if int(shown) != 17 else 18
        value.currentValue = wanted
        time.sleep(0.5)
        if text_of(field) != str(wanted):
            failures.append(f"{name}: set to {wanted}, reads {text_of(field)!r}")
        if value.currentValue != wanted:
            failures.append(f"{name}: set to {wanted}, value {value.currentValue}")
    path = find(app, "path to rom file", pyatspi.ROLE_TEXT)
    if path is None or text_of(path) != rom:
        failures.append(f"the path field reads {text_of(path) if path else None!r}, not {rom!r}")
    panel = find(app, "pending edits")
    if panel is None:
        failures.append("no pending-edits panel")
    else:
        lines = text_of(panel)
        if "field 17" not in lines:
            failures.append(f"the panel does not show the edit: {lines!r}")


if __name__ == "__main__":
    sys.exit(main())
