#!/usr/bin/python3
"""The web page's speed and size, in headless Chromium: from the navigation's start to the page
ready for a file, and from a file chosen to its 60 stats shown, each as the median of paired
runs and as a ratio to the native `zentrax-stats show` of the same file timed in the same pair;
and the gzipped size of everything the page downloads. Prints figures, asserts nothing.

Usage: bench/web_page.py [--runs N]   (after cmake --build --preset web and the ci preset's
zentrax-stats and make_test_rom)"""

import argparse
import functools
import gzip
import http.server
import os
import socketserver
import statistics
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--page", default=os.path.join(ROOT, "build-web", "web"))
    parser.add_argument("--host-build", default=os.path.join(ROOT, "build-ci"))
    args = parser.parse_args()

    files = ["index.html", "page.js", "page.css", "zentrax-core.js", "manifest.webmanifest",
             "icon.svg"]
    raw = gz = 0
    for name in files:
        with open(os.path.join(args.page, name), "rb") as file:
            data = file.read()
        raw += len(data)
        gz += len(gzip.compress(data, 9))
    print("page download: %d KB, %d KB gzipped (target: at most 250 KB)" % (raw // 1024, gz // 1024))

    scratch = tempfile.mkdtemp(prefix="zentrax-bench-")
    rom = os.path.join(scratch, "zentrax.nes")
    subprocess.run([os.path.join(args.host_build, "tests", "make_test_rom"), rom], check=True)
    stats = os.path.join(args.host_build, "bin", "zentrax-stats")
    env = dict(os.environ, XDG_STATE_HOME=scratch, XDG_CONFIG_HOME=scratch)

    handler = functools.partial(QuietHandler, directory=args.page)
    for port in list(range(18230, 18240)) + [0]:
        try:
            server = socketserver.ThreadingTCPServer(("127.0.0.1", port), handler)
            break
        except OSError:
            continue
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + os.path.join(scratch, "profile")):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    ready, loaded, native = [], [], []
    try:
        for run in range(args.runs + 1):
            start = time.perf_counter()
            subprocess.run([stats, "show", rom], env=env, check=True, capture_output=True)
            native_ms = (time.perf_counter() - start) * 1000
            driver.get(url)
            WebDriverWait(driver, 30).until(
                lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
            picker = driver.find_element(By.ID, "rom-input")
            driver.execute_script("arguments[0].hidden = false", picker)
            picker.send_keys(rom)
            WebDriverWait(driver, 30).until(
                lambda d: d.execute_script("return document.body.dataset.loadMs !== undefined"))
            if run == 0:
                continue  # the first of each is warming caches
            native.append(native_ms)
            ready.append(float(driver.execute_script("return document.body.dataset.readyMs")))
            loaded.append(float(driver.execute_script("return document.body.dataset.loadMs")))
    finally:
        driver.quit()
        server.shutdown()

    def report(name, values):
        ratios = [value / base for value, base in zip(values, native)]
        print("%s: median %.1f ms, %.1f x zentrax-stats show (median of %d paired ratios)"
              % (name, statistics.median(values), statistics.median(ratios), len(values)))

    print("zentrax-stats show: median %.1f ms" % statistics.median(native))
    report("page load to ready", ready)
    report("file chosen to 60 stats shown", loaded)


if __name__ == "__main__":
    main()
