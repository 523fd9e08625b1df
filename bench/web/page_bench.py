#!/usr/bin/python3
"""Figures of the game's page (never a pass or a fail): what a phone downloads, how long
headless Chromium takes to the main menu next to the desktop program, the frame time of the
busiest screen next to the desktop's software frame, and the page's memory after a whole game.

    bench/web/page_bench.py [--page build/web/test-page] [--desktop build/release/game/app/arbolada]
                            [--runs 3] [--no-whole-game]

The download is the players' page's (page/ beside the tests' page, the same game without the
tests' questions to it); the times are the tests' page's, whose questions cost nothing until
asked.

The browser is Debian's Chromium, headless, at 412x915 CSS pixels and 2.625 device pixels per
CSS pixel (1081x2401 drawn), WebGL on SwiftShader (no GPU here); the desktop program runs
headless on the real clock. The software frame to compare with is app_bench's
BM_SoftwareFrame at 1080x2400 (build/release/bench/app/app_bench).
"""

import argparse
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402
import run_tests  # noqa: E402

def page_files(page):
    """index.html and the content-hashed files the web build made beside it."""
    names = sorted(n for n in os.listdir(page)
                   if n.startswith("arbolada.") and n.endswith((".js", ".wasm", ".data", ".css")))
    return ["index.html"] + names


def download(page):
    total_raw = total_gz = 0
    for name in page_files(page):
        with open(os.path.join(page, name), "rb") as f:
            raw = f.read()
        packed = len(gzip.compress(raw, 9))
        total_raw += len(raw)
        total_gz += packed
        print("download %-30s %9d bytes, %9d gzip" % (name, len(raw), packed))
    print("download total                          %9d bytes, %9d gzip (%.2f MB; target <= 3 MB)"
          % (total_raw, total_gz, total_gz / 1e6))


def desktop_startup(program, runs):
    times = []
    with tempfile.TemporaryDirectory() as data:
        script = os.path.join(data, "menu.txt")
        with open(script, "w") as f:
            f.write("wait-until-shown mainMenu 30\nquit\n")
        for _ in range(runs):
            started = time.monotonic()
            subprocess.run([program, "--headless", "--data-dir", os.path.join(data, "d"),
                            "--script", script], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            times.append(time.monotonic() - started)
    return statistics.median(times)


def browser_startup(page, runs):
    times = []
    for _ in range(runs):
        s = run_tests.Session(page)
        try:
            report = s.play("startup.txt")
            # performance.now() counts from the navigation's start
            times.append(report["lines"][0]["time"] / 1000.0)
        finally:
            s.close()
    return statistics.median(times)


def cached_reload(page, runs):
    """Seconds from a reload's start to the main menu on screen, the page's files in the
    browser's cache as arbolada-server gives them out (the hashed files kept for good, the page
    itself asked again): the first visit fills the cache, each run is one reload."""
    s = run_tests.Session(page, online=True)
    try:
        s.play("startup.txt")
        times = []
        first_frames = []
        for _ in range(runs):
            s.page.evaluate("window.arboladaEarlierPage = true")
            s.page.send("Page.reload")
            report = s.page.wait_for(
                "!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                "Module.arboladaScript && Module.arboladaScript.done && Module.arboladaScript",
                120, "the reloaded page's script to end")
            times.append(report["lines"][0]["time"] / 1000.0)
            first_frames.append(s.page.evaluate("Module.arboladaFrames.started[0]") / 1000.0)
        return (statistics.median(times), min(times), max(times),
                statistics.median(first_frames))
    finally:
        s.close()


def busiest_frame(page):
    s = run_tests.Session(page)
    try:
        s.play("credits.txt")
        time.sleep(3)
        frames = s.page.evaluate("Module.arboladaFrames")
        took = frames["took"][-120:]
        started = frames["started"][-121:]
        gaps = [b - a for a, b in zip(started, started[1:])]
        return statistics.median(took), statistics.median(gaps)
    finally:
        s.close()


def memory_after_whole_game(page):
    s = run_tests.Session(page)
    try:
        s.play("start-game.txt")
        run_tests.play_to_game_over(s)
        time.sleep(2)
        heap = s.page.evaluate("HEAP8.length") / 1e6
        js = s.page.evaluate("performance.memory ? performance.memory.usedJSHeapSize : 0") / 1e6
        return heap, js, s.browser.memory_mb()
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", default=os.path.join(ROOT, "build", "web", "test-page"))
    parser.add_argument("--desktop", default=os.path.join(ROOT, "build", "release", "game", "app",
                                                          "arbolada"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-whole-game", action="store_true")
    args = parser.parse_args()

    download(os.path.join(os.path.dirname(os.path.abspath(args.page)), "page"))
    desktop = desktop_startup(args.desktop, args.runs)
    browser = browser_startup(args.page, args.runs)
    print("start-up to the main menu: desktop (headless) %.2f s, page in Chromium %.2f s "
          "(%.2fx; target <= 2x)" % (desktop, browser, browser / desktop))
    reload, fastest, slowest, first_frame = cached_reload(args.page, args.runs)
    print("cached reload to the main menu at 412x915 x2.625: %.2f s (%.2f-%.2f s over %d "
          "reloads; target <= 3 s), its first frame at %.2f s (the rest is the opening's "
          "logo and jingle)" % (reload, fastest, slowest, args.runs, first_frame))
    took, gap = busiest_frame(args.page)
    print("credits screen at 1081x2401 in Chromium: %.1f ms a frame in the module, %.1f ms "
          "between frames (compare app_bench BM_SoftwareFrame credits at 1080x2400; "
          "target <= 2x)" % (took, gap))
    if not args.no_whole_game:
        heap, js, rss = memory_after_whole_game(args.page)
        print("after a whole game: module memory %.1f MB, JS heap %.1f MB, browser processes "
              "%.0f MB resident" % (heap, js, rss))
    return 0


if __name__ == "__main__":
    sys.exit(main())
