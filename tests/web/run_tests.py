#!/usr/bin/python3
"""The game's page in a real browser: Debian's Chromium, headless, phone-sized, touch on.

    tests/web/run_tests.py --page build/web/test-page [--server PATH] [CASE...]

The page is the tests' page of the web build (test-page/: the game with the questions the cases
ask it, Module.ccall('arbolada_is_shown', ...), and scripts played from its address); the
players' page beside it (page/) has none of them, which a case checks. Each case starts its own browser on a fresh profile (so the browser's storage starts empty),
serves the page and the scripts of tests/web/scripts on 127.0.0.1, and drives the page through
the DevTools protocol (cdp.py). A page given ?script=NAME plays that script of the script
driver and reports each line in Module.arboladaScript; the cases read it there, and touch the
screen with the browser's own touch events where a person's finger is the point. Prints one
line per case and "N passed, N failed, N skipped" at the end; exits 1 when any case failed,
77 when every case it ran was skipped (a case that cannot run on this machine says why).

The online cases have the real arbolada-server (--server, build/release's by default) serve
the page beside the service, on a temporary SQLite file, so page and service share one origin.
client-unit-tests-on-fetch runs the client's unit tests built for the browser (tests/web/unit,
unit-tests/ of the web build tree, beside test-page/) in a page that build/release's
arbolada-loopback-peer serves.
"""

import argparse
import contextlib
import json
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.parse
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "scripts")
# The file beside the save where the game keeps its service session (game/service/client/web_service.h).
SESSION_FILE = "service_session.json"
SERVER = [os.path.join(HERE, "..", "..", "build", "release", "server", "app", "arbolada-server")]
PEER = [os.path.join(HERE, "..", "..", "build", "release", "tests", "unit", "engine_net",
                     "arbolada-loopback-peer")]
SOCIAL_SIM = os.path.join(os.path.dirname(SERVER[0]), "..", "..", "tools", "arbolada_social_sim",
                          "arbolada-social-sim")
SAMPLE_USERS = os.path.join(HERE, "..", "..", "tools", "arbolada_social_sim", "sample_users.json")
PLAY = os.path.join(HERE, "..", "..", "scripts", "play")

# Phones whose layouts the game must hold: CSS size and device pixel ratio.
PIXEL_7 = (412, 915, 2.625)
IPHONE_14 = (390, 844, 3.0)
# A phone's notch above and home bar below, CSS pixels (top, right, bottom, left): the page's
# env(safe-area-inset-*) in portrait; turned, the notch is on a side.
NOTCH = (47, 0, 34, 0)
NOTCH_TURNED = (0, 47, 21, 47)
# The same screen drawn at one pixel per CSS pixel: the long plays use it, so that a machine
# with two cores and no GPU (SwiftShader draws every pixel on the processor) keeps its frame
# rate and a finger's touches land as fast as a person's would.
PIXEL_7_LIGHT = (412, 915, 1.0)


class Failure(AssertionError):
    pass


class Skipped(Exception):
    """A case that cannot run on this machine; its text says why."""

# The exit status of a run whose every case was skipped (ctest's SKIP_RETURN_CODE).
ALL_SKIPPED = 77


def check(condition, message):
    if not condition:
        raise Failure(message)


class Elsewhere:
    """A server another program started and stops (scripts/play's emulation): its address."""

    def __init__(self, base):
        self.base = base

    def url(self, path=""):
        return self.base + path

    def close(self):
        pass


class Session:
    """A browser with one phone-sized tab, and the page server (with `play`, scripts/play
    --web's, serving `page_dir`; with play="lan", scripts/play --web --lan's)."""

    def __init__(self, page_dir, phone=PIXEL_7, online=False, server_extra=(), social=False,
                 play=False, notch=False):
        self.social = None
        if play:
            build = os.path.dirname(os.path.dirname(os.path.dirname(SERVER[0])))
            self.server = cdp.PlayWeb(PLAY, build, page_dir, play == "lan")
            with urllib.request.urlopen(self.server.url("page-settings.json")) as reply:
                self.social = Elsewhere(json.load(reply)["social"])
        elif social:
            # The emulation takes the page's callback as it starts, so the server's port is
            # chosen first; the server checks tokens with the emulation and gives the page its
            # address (and lets the page call it).
            def start(port):
                social = cdp.SocialSim(SOCIAL_SIM, SAMPLE_USERS,
                                       ["http://127.0.0.1:%d/dialog_done.html" % port])
                try:
                    return social, cdp.ServicePage(
                        SERVER[0], page_dir, SCRIPTS, list(server_extra) + [
                            "--set", "social.graph_url=" + social.url(),
                            "--set", "social.app_token=" + cdp.SOCIAL_APP_TOKEN,
                            "--set", "web.social_url=" + social.url()], port)
                except BaseException:
                    social.close()
                    raise
            self.social, self.server = cdp.on_a_free_port(start)
        elif online:
            self.server = cdp.ServicePage(SERVER[0], page_dir, SCRIPTS, server_extra)
        else:
            self.server = cdp.PageServer(page_dir, SCRIPTS)
        # scripts/play --web --lan's page is at this machine's network address.
        hosts = [urllib.parse.urlsplit(self.server.url()).hostname] if play == "lan" else []
        self.browser = cdp.Browser(phone[0], phone[1], hosts=hosts)
        self.page = self.browser.page()
        self.page.emulate_phone(*phone)
        if notch:
            self.page.emulate_safe_area(*NOTCH)

    def open(self, script=None, seed=None):
        query = []
        if script:
            query.append("script=" + script)
        if seed is not None:
            query.append("seed=%d" % seed)
        started = time.monotonic()
        self.page.navigate(self.server.url("index.html" + ("?" + "&".join(query) if query else "")))
        return started

    def play(self, script, timeout=120, seed=None):
        """Plays a script to its end; fails with the failed line and the page's console, or,
        when it never ends, with what the page shows and the tab's locks."""
        # (the page before the navigation has a report of its own, maybe an ended one)
        self.page.evaluate("window.arboladaEarlierPage = true")
        self.open(script, seed)
        try:
            report = self.page.wait_for(
                "!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                "Module.arboladaScript && Module.arboladaScript.done && Module.arboladaScript",
                timeout, "the script %s to end" % script)
        except cdp.PageError as e:
            raise Failure("%s; the page shows %s, its locks are %s\n%s" % (
                e, estado(self.page), self.locks(), self.console_tail())) from None
        failed = [line for line in report["lines"] if not line["passed"]]
        check(report["code"] == 0 and not failed,
              "script %s ended with %s at %s\n%s\n%s" % (
                  script, report["code"], failed, report.get("output", ""), self.console_tail()))
        return report

    def locks(self):
        """The origin's Web Locks, held and asked for, as the browser reports them."""
        try:
            return self.page.evaluate("navigator.locks ? navigator.locks.query().then(q => "
                                      "JSON.stringify(q)) : 'none'", await_promise=True)
        except cdp.PageError as e:
            return "unknown (%s)" % e

    def wait_saved(self, timeout=20):
        self.page.wait_for("Module.arboladaStorage.written > 0 && !Module.arboladaSaving()",
                           timeout, "the save folder to reach the browser's storage")

    def shown(self, name):
        return bool(self.page.evaluate(
            "Module.ccall('arbolada_is_shown', 'number', ['string'], [%s])" % json.dumps(name)))

    def text(self, name):
        return self.page.evaluate(
            "Module.ccall('arbolada_text', 'string', ['string'], [%s])" % json.dumps(name))

    def shown_children(self, parent, name):
        return json.loads(self.page.evaluate(
            "Module.ccall('arbolada_shown_children', 'string', ['string', 'string'], [%s, %s])"
            % (json.dumps(parent), json.dumps(name))))

    def tap_object(self, name):
        """Touches the middle of what the object shows, with the browser's touch events, once
        it stands still (a popup that appears grows into place)."""
        where = "Module.ccall('arbolada_screen_position', 'string', ['string'], [%s])" % json.dumps(name)
        at = self.page.evaluate(where)
        deadline = time.monotonic() + 3
        while at and time.monotonic() < deadline:
            time.sleep(0.1)
            again = self.page.evaluate(where)
            if again == at:
                break
            at = again
        check(at, "%s is not on screen" % name)
        x, y = json.loads(at)
        scale = self.css_per_pixel()
        self.page.touch([(x * scale, y * scale)])

    def css_per_pixel(self):
        return self.page.evaluate("Module.canvas.clientWidth / Module.canvas.width")

    def console_tail(self, n=25):
        return "\n".join(self.page.console[-n:] + [str(e) for e in self.page.exceptions[-5:]])

    def close(self):
        self.page.close()
        self.browser.close()
        self.server.close()
        if self.social:
            self.social.close()


def win_first_micro_game_by_touch(s):
    """Squashes the bugs of the first micro-game with the browser's touch events until won: up
    to five fingers at once on the bugs still walking (a squashed bug lies still a moment)."""
    s.play("enter-micro-game.txt")
    scale = s.css_per_pixel()
    width = s.page.evaluate("Module.canvas.width")
    height = s.page.evaluate("Module.canvas.height")
    touches = 0
    before = []
    deadline = time.monotonic() + 60
    while not s.shown("gameResultWin"):
        check(not s.shown("gameResultLose"), "the micro-game was lost after %d touches" % touches)
        check(time.monotonic() < deadline, "the micro-game was not won after %d touches" % touches)
        now = s.shown_children("aplastaBichos", "bicho")
        walking = [(x, y) for x, y in now
                   if 0.05 * width < x < 0.95 * width and 0.1 * height < y < 0.97 * height
                   and not any(abs(x - bx) < 2 and abs(y - by) < 2 for bx, by in before)]
        before = now
        if not walking:
            time.sleep(0.03)
            continue
        # the nearest to the tree in the middle first
        walking.sort(key=lambda p: (p[0] - width / 2) ** 2 + (p[1] - height / 2) ** 2)
        s.page.touch([(x * scale, y * scale) for x, y in walking[:5]])
        touches += min(5, len(walking))
    return touches


def case_startup(page_dir):
    """Start-up to the main menu, its music on."""
    s = Session(page_dir)
    try:
        s.play("startup.txt")
    finally:
        s.close()


def audio_state(s):
    return s.page.evaluate("Module.SDL2 && Module.SDL2.audioContext ? "
                           "Module.SDL2.audioContext.state : 'none'")


def case_micro_game_by_touch(page_dir):
    """The first micro-game won by touching the bugs on the screen; the sound, held back by the
    browser until a touch, runs after the first one."""
    s = Session(page_dir, PIXEL_7_LIGHT)
    try:
        s.play("startup.txt")
        check(audio_state(s) == "suspended", "sound before any touch: %s" % audio_state(s))
        taps = win_first_micro_game_by_touch(s)
        check(audio_state(s) == "running", "sound after the touches: %s" % audio_state(s))
        check(not s.page.exceptions, "the page threw: %s" % s.page.exceptions[:3])
        check(taps >= 10, "won after %d touches; the energy fills after ten bugs" % taps)
        s.page.wait_for("Module.ccall('arbolada_text', 'string', ['string'], ['total']) === '30'",
                        15, "the total to show 30")
    finally:
        s.close()


# The questions the tests' page answers (engine/app/sdl/sdl_browser_test_hooks_web.cpp), and the
# page's own calls into the game, which every page has.
TEST_HOOKS = ["arbolada_is_shown", "arbolada_screen_position", "arbolada_screen_rect",
              "arbolada_acceleration",
              "arbolada_text", "arbolada_time_scale", "arbolada_image", "arbolada_shown_children"]
PAGE_CALLS = ["arbolada_page_visible", "arbolada_back", "arbolada_keyboard_edit",
              "arbolada_keyboard_done"]


def case_players_page_has_no_test_hooks(page_dir):
    """The players' page (page/ beside the tests' page) starts the game to its main menu and
    answers none of the tests' questions (which hand out exact target positions): its module
    exports only the page's own calls, an address's ?script= plays nothing, no frame times are
    kept."""
    players = os.path.join(os.path.dirname(page_dir), "page")
    s = Session(players)
    try:
        s.page.navigate(s.server.url("index.html?script=startup.txt"))
        s.page.wait_for("typeof Module !== 'undefined' && Module.calledRun === true", 60,
                        "the players' page to start")
        # the game runs to its main menu: there the browser's back, given to the game as its
        # back key, makes it say that one more back leaves (before, a back does nothing or
        # closes the welcome)
        deadline = time.monotonic() + 60
        while s.page.evaluate("document.getElementById('aviso').hidden"):
            check(time.monotonic() < deadline, "the game never said that one more back leaves")
            s.page.touch([(4, 4)])
            browser_back(s)
            time.sleep(1)
        exported = s.page.evaluate(
            "Object.keys(Module).filter(k => k.startsWith('_arbolada_')).map(k => k.slice(1))")
        check(set(PAGE_CALLS) <= set(exported) and not set(TEST_HOOKS) & set(exported),
              "the players' page exports %s" % sorted(exported))
        check(s.page.evaluate("Module.arboladaScript === undefined && "
                              "Module.arboladaFrames === undefined"),
              "the players' page played a script or kept frame times")
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
    finally:
        s.close()


def screen_rect(s, name):
    """A shown widget's rectangle in CSS pixels of the page: [x, y, width, height]."""
    r = s.page.evaluate("Module.ccall('arbolada_screen_rect', 'string', ['string'], [%s])"
                        % json.dumps(name))
    check(r, "%s is not on screen" % name)
    scale = s.css_per_pixel()
    return [v * scale for v in json.loads(r)]


def case_controls_keep_clear_of_the_notch(page_dir):
    """A phone whose notch and home bar take 47 and 34 CSS px of the page's top and bottom
    (env(safe-area-inset-*)): the menu, the welcome, the settings, a micro-game's bar with its
    pause button and the pause panel keep every control and text clear of them (check-layout
    knows the screen's unsafe edges), while the game's picture still fills the screen."""
    s = Session(page_dir, notch=True)
    try:
        s.play("layout-notch.txt", timeout=180)
        top, _, bottom, _ = NOTCH
        height = s.page.evaluate("innerHeight")

        def clear(names):
            for name in names:
                x, y, w, h = screen_rect(s, name)
                check(y >= top - 0.5 and y + h <= height - bottom + 0.5,
                      "%s lies at %.0f-%.0f of the page's %d CSS px; the notch takes %d above, "
                      "the home bar %d below" % (name, y, y + h, height, top, bottom))
        clear(["ClickPause", "generalPanel/ritmo", "generalPanel/vidas"])
        s.page.evaluate("Module.ccall('arbolada_back', null, [], [])")
        s.page.wait_for(shown_js("pausaPanel"), 10, "the pause panel")
        clear(["pausaPanel/tarjeta", "pausaPanel/titulo", "BackToGame"])
        size = s.page.evaluate("[Module.canvas.clientWidth, Module.canvas.clientHeight]")
        check(size == [PIXEL_7[0], PIXEL_7[1]], "the game's picture is %s CSS px" % size)
    finally:
        s.close()


PUBLISH = os.path.join(HERE, "..", "..", "game", "app", "web", "publish.py")
PAGE_SOURCES = os.path.dirname(PUBLISH)


def publish_new_build(page_dir, out_dir):
    """Another build of the page made from the one in `page_dir` (its module, its fonts, the
    icons beside it) with a style sheet of its own (one more rule), published into `out_dir` as the web build does;
    returns the new style sheet's name."""
    sources = os.path.join(out_dir + ".sources")
    shutil.copytree(PAGE_SOURCES, sources)
    with open(os.path.join(sources, "arbolada.css"), "a") as css:
        css.write("\n/* a new build */\nbody { outline: 0; }\n")
    script = [n for n in os.listdir(page_dir) if re.fullmatch(r"arbolada\.[0-9a-f]{16}\.js", n)][0]
    with open(os.path.join(page_dir, script)) as f:
        downloads = json.loads(re.search(r'\{"wasm":\[.*?\]\]\}', f.read()).group(0))
    fonts = ["--font=%s=%s" % (path, os.path.join(page_dir, name))
             for path, name, _ in downloads["fonts"]]
    tree = os.path.dirname(page_dir)
    icons = ["--icon=" + os.path.join(tree, "icons", n)
             for n in sorted(os.listdir(os.path.join(tree, "icons")))]
    subprocess.run([sys.executable, PUBLISH, os.path.join(tree, "test-module"), sources, out_dir]
                   + fonts + icons, check=True)
    return [n for n in os.listdir(out_dir) if n.endswith(".css")][0]


def page_style(s):
    """The name of the style sheet the page in the tab was given."""
    return s.page.evaluate("document.querySelector('link[rel=stylesheet]').getAttribute('href')")


def kept_builds(s):
    """The page's builds its service worker keeps (their caches' names)."""
    return sorted(s.page.evaluate("caches.keys()", await_promise=True))


def build_version(page):
    with open(os.path.join(page, "sw.js")) as f:
        return re.search(r'"version":"([0-9a-f]+)"', f.read()).group(1)


def case_plays_offline_and_takes_a_new_build(page_dir):
    """The page's service worker keeps its build: with the server gone (no network at all), a
    reload starts the game and a micro-game plays, and the registration says in Spanish that
    it could not go through. A new build served in its place is what the next start runs, and
    what a start without the network runs after it, the old build's files dropped."""
    s = Session(page_dir, online=True)
    work = tempfile.mkdtemp(prefix="arbolada-new-build-")
    try:
        s.open()
        close_welcome(s)
        old_style = page_style(s)
        s.page.wait_for("navigator.serviceWorker && navigator.serviceWorker.controller &&"
                        " navigator.serviceWorker.controller.state === 'activated'", 30,
                        "the page's service worker")
        check(kept_builds(s) == ["arbolada-" + build_version(page_dir)],
              "the worker keeps %s" % kept_builds(s))
        new_build = os.path.join(work, "page")
        new_style = publish_new_build(page_dir, new_build)
        check(new_style != old_style, "the new build has the old style sheet")
        port = s.server.port

        def without_network():
            s.server.close()
            s.page.evaluate("window.arboladaEarlierPage = true")
            s.page.send("Page.reload")
            s.page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                            "Module.calledRun && " + shown_js("mainMenu"), 60,
                            "the main menu without the network")

        without_network()
        check(page_style(s) == old_style, "offline the page has %s" % page_style(s))
        # a micro-game plays
        close_welcome(s)
        s.tap_object("StartGame")
        s.page.wait_for(shown_js("areaExplicacion"), 30, "the micro-game's explanation")
        time.sleep(1.2)
        s.tap_object("areaExplicacion")
        s.page.wait_for(shown_js("sliderEnergia") + " && " + shown_js("aplastaBichos"), 10,
                        "the micro-game")
        frames = s.page.evaluate("Module.arboladaFrames.count")
        s.page.wait_for("Module.arboladaFrames.count > %d + 30" % frames, 10, "frames")
        check(time_scale(s) == 1, "the micro-game does not run")
        # the registration cannot reach the service and says so
        s.page.evaluate("Module.ccall('arbolada_back', null, [], [])")
        s.page.wait_for(shown_js("pausaPanel"), 10, "the pause panel")
        s.tap_object("pausaPanel/ClickBackToMain")
        s.page.wait_for(shown_js("mainMenu"), 10, "the main menu")
        s.tap_object("ClickToLeaderboards")
        s.page.wait_for(shown_js("btnIngresar_leaderboards"), 10, "the leaderboards")
        s.tap_object("btnIngresar_leaderboards")
        for field, kind, text in (("nombre", "given-name", "Ana"),
                                  ("apellido", "family-name", "Pérez"),
                                  ("email", "email", "ana@example.com")):
            s.tap_object("popupRegistroLogin/" + field)
            s.page.wait_for("document.activeElement && document.activeElement.getAttribute("
                            "'autocomplete') === %s" % json.dumps(kind), 10,
                            "the keyboard for the " + field)
            s.page.insert_text(text)
            wait_text(s, "popupRegistroLogin/" + field, text, "the " + field)
        s.tap_object("registroBtn")
        s.page.wait_for(shown_js("popupSimple"), 30, "the registration's answer")
        check(s.text("popupSimple/tMensaje") == "Ocurrió un error, intenta de nuevo.",
              "offline the registration says %r" % s.text("popupSimple/tMensaje"))

        # the new build in the old one's place: the next start runs it, and keeps it
        s.server = cdp.ServicePage(SERVER[0], new_build, SCRIPTS, port=port)
        s.page.evaluate("window.arboladaEarlierPage = true")
        s.page.send("Page.reload")
        s.page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                        "Module.calledRun && " + shown_js("mainMenu"), 60, "the new build's menu")
        check(page_style(s) == new_style, "the next start has %s" % page_style(s))
        s.page.wait_for("caches.keys().then(k => k.length === 1 && k[0] === %s)"
                        % json.dumps("arbolada-" + build_version(new_build)), 30,
                        "the worker to keep the new build alone", await_promise=True)
        without_network()
        check(page_style(s) == new_style, "offline after the new build the page has %s"
              % page_style(s))
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
    finally:
        s.close()
        shutil.rmtree(work, ignore_errors=True)


def png_pixels(data):
    """Width, height and the rows of RGBA bytes of an 8-bit RGBA PNG file without interlace."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    width, height, depth, colour, _, _, interlace = header
    check(depth == 8 and colour == 6 and interlace == 0, "a PNG of another kind: %s" % (header,))
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b, c = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def case_installable_and_full_screen_on_the_first_touch(page_dir):
    """The page is an app to add to a phone's home screen: its web manifest (name, full screen,
    upright, the night blue) passes the browser's own check of an installable page, its icons
    at 192 and 512 px are the game's logo on the night blue, drawn to the edges; in a plain tab
    the first touch of a finger asks for the whole screen and keeps the phone upright, a mouse
    asks for neither."""
    s = Session(page_dir, online=True)
    try:
        s.open()
        close_welcome(s)
        s.page.wait_for("!!(navigator.serviceWorker && navigator.serviceWorker.controller)", 30,
                        "the page's service worker")
        manifest = s.page.send("Page.getAppManifest")
        check(manifest.get("url", "").endswith("/manifest.webmanifest") and not manifest["errors"],
              "the browser read the manifest %s: %s" % (manifest.get("url"), manifest.get("errors")))
        data = json.loads(manifest["data"])
        check((data["name"], data["display"], data["orientation"], data["lang"]) ==
              ("Arbolada", "fullscreen", "portrait", "es"), "the manifest says %s" % data)
        deadline = time.monotonic() + 20
        while True:
            errors = s.page.send("Page.getInstallabilityErrors")["installabilityErrors"]
            if not errors:
                break
            check(time.monotonic() < deadline, "the browser would not install it: %s" % errors)
            time.sleep(0.5)
        sizes = {}
        for icon in data["icons"]:
            with urllib.request.urlopen(s.server.url(icon["src"])) as reply:
                check(reply.headers["Content-Type"] == "image/png", "%s is %s"
                      % (icon["src"], reply.headers["Content-Type"]))
                width, height, rows = png_pixels(reply.read())
            check(icon["sizes"] == "%dx%d" % (width, height) and width == height,
                  "%s is %dx%d, the manifest says %s" % (icon["src"], width, height, icon["sizes"]))
            sizes.setdefault(width, set()).add(icon["purpose"])
            corner = tuple(rows[1][4:7])
            # the tree's crown: above the middle, leaf green
            crown = tuple(rows[height * 2 // 5][width // 2 * 4:width // 2 * 4 + 3])
            check(all(abs(a - b) <= 12 for a, b in zip(corner, (7, 20, 38))) and
                  crown[1] > crown[0] + 40 and crown[1] > crown[2] + 40 and
                  all(r[3::4] == b"\xff" * width for r in rows[::16]),
                  "%s: a corner of %s, the middle %s" % (icon["src"], corner, crown))
        check(sizes == {192: {"any", "maskable"}, 512: {"any", "maskable"}},
              "the manifest's icons: %s" % sizes)
        check(s.page.evaluate("document.querySelector('link[rel=icon]').getAttribute('href')")
              in [i["src"] for i in data["icons"]], "the tab shows another icon")

        s.page.evaluate("window.arboladaLocked = [];"
                        "screen.orientation.lock = (o) => { window.arboladaLocked.push(o);"
                        " return Promise.resolve(); }")
        s.page.click("#canvas")  # a mouse
        time.sleep(0.5)
        check(s.page.evaluate("document.fullscreenElement === null"),
              "a mouse's click took the whole screen")
        s.page.touch([(200, 40)])
        s.page.wait_for("document.fullscreenElement === document.documentElement", 10,
                        "the whole screen after the first touch")
        s.page.wait_for("window.arboladaLocked.length > 0", 10, "the phone kept upright")
        check(s.page.evaluate("window.arboladaLocked") == ["portrait"],
              "locked to %s" % s.page.evaluate("window.arboladaLocked"))
        violations = [l for l in s.page.console if "Content Security Policy" in l]
        check(not violations, "the page broke its own policy: %s" % violations)
    finally:
        s.close()


def case_music_setting_survives_reload(page_dir):
    """The music switched off, the page reloaded, the setting still off."""
    s = Session(page_dir)
    try:
        s.play("music-off.txt")
        s.wait_saved()
        s.play("music-still-off.txt")
    finally:
        s.close()


def close_welcome(s):
    """Waits for the main menu, and closes the welcome when it comes (a player not logged in)."""
    s.page.wait_for("typeof Module !== 'undefined' && Module.calledRun && " + shown_js("mainMenu"),
                    60, "the main menu")
    if s.page.wait_for(shown_js("popupBienvenida") + " || 'none'", 10) != "none":
        s.tap_object("CerrarBienvenida")
    s.page.wait_for("!" + shown_js("popupBienvenida"), 10, "the welcome to close")


def case_a_change_survives_a_reload_right_after_it(page_dir):
    """The music switched on and off in the settings, each time the page reloaded the moment
    the switch shows the change: the reloaded page finds every change (the save reaches the
    browser's storage as the page goes, not only a moment after the change)."""
    s = Session(page_dir)
    try:
        s.open()
        for turn in range(6):
            close_welcome(s)
            s.tap_object("ClickSettings")
            s.page.wait_for(shown_js("musicState"), 10, "the settings")
            before = s.text("musicState")
            # The page itself reloads in the frame the switch shows the change.
            s.page.evaluate(
                "window.arboladaEarlierPage = true; (function poll() {"
                " if (Module.ccall('arbolada_text', 'string', ['string'], ['musicState']) !== %s)"
                " location.reload(); else requestAnimationFrame(poll); })()" % json.dumps(before))
            s.tap_object("ClickSettingsMusic")
            after = "NO" if before == "SI" else "SI"
            s.page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                            "Module.calledRun && " + shown_js("mainMenu"), 60, "the reloaded menu")
            check(s.text("musicState") == after,
                  "turn %d: the music was switched to %s, after the reload it is %s"
                  % (turn, after, s.text("musicState")))
    finally:
        s.close()


def stored_paths(s):
    """The paths the browser's storage (IndexedDB) holds for the save folder."""
    return s.page.evaluate(
        "new Promise((ok, fail) => { const r = indexedDB.open('/datos');"
        " r.onerror = () => fail(r.error);"
        " r.onsuccess = () => { const t = r.result.transaction(['FILE_DATA'], 'readonly');"
        " const k = t.objectStore('FILE_DATA').getAllKeys();"
        " k.onsuccess = () => { ok(k.result); r.result.close(); }; }; })", await_promise=True)


def case_pictures_stay_out_of_the_browsers_storage(page_dir):
    """The browser's storage holds the save folder and no pictures: after a first start (which
    draws every picture) it holds the save and nothing under cache/, and the pictures an earlier
    page kept there are gone after the next start, from the page's folder and the storage."""
    s = Session(page_dir)
    try:
        s.play("music-off.txt")
        s.wait_saved()
        paths = stored_paths(s)
        check("/datos/savedData.dat" in paths and not [p for p in paths if "/cache" in p],
              "the storage holds %s" % paths)
        s.page.evaluate("FS.mkdirTree('/datos/cache/art/hd');"
                        "FS.writeFile('/datos/cache/art/hd/fondo.rgba', new Uint8Array(4096));"
                        "Module.arboladaPersist()")
        s.page.wait_for("!Module.arboladaSaving()", 10)
        check("/datos/cache/art/hd/fondo.rgba" in stored_paths(s), "the planted picture was not stored")
        s.play("startup.txt")
        s.page.wait_for("!Module.arboladaSaving()", 10)
        paths = stored_paths(s)
        check(not [p for p in paths if "/cache" in p] and
              not s.page.evaluate("FS.analyzePath('/datos/cache').exists"),
              "after a start the storage holds %s" % paths)
    finally:
        s.close()


def set_window(s, state):
    """The browser's window minimised (its page hidden, as behind another tab or the phone's
    home screen) or back to normal."""
    window = s.page.send("Browser.getWindowForTarget")["windowId"]
    if state == "minimized":
        # (the browser minimises only a window out of full screen, which a touch may have
        # asked for; a phone's home button hides a page in full screen too)
        s.page.send("Browser.setWindowBounds", {"windowId": window,
                                                "bounds": {"windowState": "normal"}})
    s.page.send("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": state}})


def case_hidden_page_pauses_mutes_and_saves(page_dir):
    """A micro-game running with its sound when the page is hidden: the game pauses with the
    pause panel (as at the back key), the sound stops and the save folder goes to the browser's
    storage; back in sight the pause panel is still there over a stopped clock, the sound runs
    again, and Seguir plays on."""
    s = Session(page_dir, PIXEL_7_LIGHT)
    try:
        s.play("enter-micro-game.txt")
        s.page.touch([(4, 4)])  # the first touch lets the page's sound start
        s.page.wait_for("Module.SDL2 && Module.SDL2.audioContext && "
                        "Module.SDL2.audioContext.state === 'running'", 10, "the sound")
        check(time_scale(s) == 1 and not s.shown("pausaPanel"), "the micro-game is not running")
        # a file of the save folder written without a write-back of its own
        s.page.evaluate("FS.writeFile('/datos/nota.txt', 'escrito antes de ocultar')")
        set_window(s, "minimized")
        s.page.wait_for("document.visibilityState === 'hidden'", 10, "the page to be hidden")
        s.page.wait_for("Module.SDL2.audioContext.state === 'suspended'", 10, "the sound to stop")
        check(time_scale(s) == 0 and s.shown("pausaPanel"),
              "hidden: time scale %s, pause panel shown %s" % (time_scale(s), s.shown("pausaPanel")))
        s.page.wait_for("!Module.arboladaSaving()", 10)
        check("/datos/nota.txt" in stored_paths(s), "the hidden page did not write its folder back")
        set_window(s, "normal")
        s.page.wait_for("document.visibilityState === 'visible'", 10, "the page to be shown")
        s.page.wait_for("Module.SDL2.audioContext.state === 'running'", 10, "the sound again")
        frames = s.page.evaluate("Module.arboladaFrames.count")
        s.page.wait_for("Module.arboladaFrames.count > %d + 30" % frames, 10, "frames again")
        check(time_scale(s) == 0 and s.shown("pausaPanel") and s.shown("aplastaBichos"),
              "back in sight: time scale %s, pause panel shown %s" % (time_scale(s),
                                                                      s.shown("pausaPanel")))
        s.tap_object("BackToGame")
        s.page.wait_for("Module.ccall('arbolada_time_scale', 'number', [], []) === 1", 10,
                        "Seguir to play on")
        check(not s.shown("pausaPanel"), "the pause panel stayed after Seguir")
    finally:
        s.close()


def other_tab(s, phone=PIXEL_7):
    """A second tab of the same browser (the same storage), phone-sized, as a Page."""
    target = s.page.send("Target.createTarget", {"url": "about:blank"})["targetId"]
    tab = [t for t in s.browser.tabs() if t["id"] == target][0]
    page = cdp.Page(tab["webSocketDebuggerUrl"])
    page.emulate_phone(*phone)
    return page


def estado(page):
    """The page's own line over the game and its button's caption ("" when none)."""
    return page.evaluate(
        "(() => { const e = document.getElementById('estado'); if (e.hidden) return ['', ''];"
        " const p = e.querySelector('p'), b = e.querySelector('button');"
        " return [p ? p.textContent : e.textContent, b ? b.textContent : '']; })()")


def bypass_worker(page):
    """The tab's requests go to the network, not to the page's service worker."""
    page.send("Network.enable")
    page.send("Network.setBypassServiceWorker", {"bypass": True})


class HeldRequests:
    """The tab's requests for addresses matching a pattern (a glob), held on their way until
    released (the DevTools protocol's Fetch domain), as a slow network would."""

    def __init__(self, page, pattern):
        self.page = page
        # (the network's: the page's service worker would answer from its own copy)
        bypass_worker(page)
        page.send("Fetch.enable", {"patterns": [{"urlPattern": pattern}]})

    def paused(self):
        self.page.evaluate("1")  # takes the events that came meanwhile
        return [e["params"]["requestId"] for e in self.page.events
                if e.get("method") == "Fetch.requestPaused"]

    def wait(self, timeout=30):
        deadline = time.monotonic() + timeout
        while not self.paused():
            check(time.monotonic() < deadline, "no request was held")
            time.sleep(0.05)

    def release(self):
        for request in self.paused():
            self.page.send("Fetch.continueRequest", {"requestId": request})
        self.page.send("Fetch.disable")


def record_notices(page):
    """From the tab's next page on, every line the page says over the game (#estado) is kept in
    window.arboladaNotices, the start-up's "Cargando…" left out."""
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": (
        "window.arboladaNotices = [];"
        "new MutationObserver(() => { const p = document.querySelector('#estado p');"
        " const t = p && !document.getElementById('estado').hidden ? p.textContent : '';"
        " if (t && t !== 'Cargando…' && !window.arboladaNotices.includes(t))"
        " window.arboladaNotices.push(t); })"
        ".observe(document, {subtree: true, childList: true, characterData: true,"
        " attributes: true});")})


def case_one_tab_owns_the_save(page_dir):
    """Two tabs of the game: the second says the game is open in another tab and starts nothing
    until the player takes it over there; then it starts from what the first tab saved, the
    first says so and writes nothing any more, and it may take the game back. A reload, or a
    visit elsewhere and back, keeps the game in its tab; a page that loses the game while it
    is loading never starts it."""
    # (arbolada-server serves the page: one given out with no-store never goes into the
    # browser's back-forward cache)
    s = Session(page_dir, online=True)
    second = None
    try:
        s.open()
        close_welcome(s)
        second = other_tab(s)
        second.navigate(s.server.url("index.html"))
        second.wait_for("!!document.querySelector('#estado button')", 30, "the second tab's notice")
        check(estado(second) == ["Arbolada ya está abierto en otra pestaña.", "Jugar aquí"],
              "the second tab says %s" % estado(second))
        time.sleep(2)
        check(not second.evaluate("Module.calledRun === true"), "the second tab started the game")

        # a reload of the playing tab keeps the game there: it neither waits for its own
        # earlier page nor says the game is elsewhere, and the waiting tab goes on waiting
        s.page.send("Page.bringToFront")
        second.wait_for("document.visibilityState === 'hidden'", 10, "the second tab out of sight")
        record_notices(s.page)
        s.page.evaluate("window.arboladaEarlierPage = true")
        s.page.send("Page.reload")
        s.page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                        "Module.calledRun && " + shown_js("mainMenu"), 60, "the reloaded first tab")
        check(s.page.evaluate("window.arboladaNotices") == [],
              "the reloaded tab said %s" % s.page.evaluate("window.arboladaNotices"))
        time.sleep(1)
        check(estado(second) == ["Arbolada ya está abierto en otra pestaña.", "Jugar aquí"] and
              not second.evaluate("Module.calledRun === true"),
              "after the first tab's reload the second one says %s, started: %s"
              % (estado(second), second.evaluate("Module.calledRun === true")))
        close_welcome(s)
        # to another address and back: the page comes back from the back-forward cache
        # and starts afresh, the game still its own
        s.page.evaluate("window.arboladaEarlierPage = true")
        s.page.navigate("about:blank")
        s.page.wait_for("location.href === 'about:blank'", 10, "the tab elsewhere")
        browser_back(s)
        s.page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                        "Module.calledRun && " + shown_js("mainMenu"), 60, "the game back in its tab")
        check(s.page.evaluate("window.arboladaNotices") == [],
              "the page back in its tab said %s" % s.page.evaluate("window.arboladaNotices"))
        close_welcome(s)

        # the first tab plays on and saves a change
        s.tap_object("ClickSettings")
        s.page.wait_for(shown_js("musicState"), 10, "the settings")
        s.tap_object("ClickSettingsMusic")
        wait_text(s, "musicState", "NO", "the music off")
        s.page.wait_for("!Module.arboladaSaving()", 10)

        second.send("Page.bringToFront")
        check(not second.evaluate("Module.calledRun === true"), "the second tab started the game")
        second.click("#estado button")
        second.wait_for("Module.calledRun && " + shown_js("mainMenu"), 60, "the game in the second tab")
        check(second.evaluate("Module.ccall('arbolada_text', 'string', ['string'], ['musicState'])")
              == "NO", "the second tab did not start from the first one's save")
        s.page.wait_for("!!document.querySelector('#estado button')", 10, "the first tab's notice")
        check(estado(s.page) == ["Arbolada se abrió en otra pestaña.", "Jugar aquí"],
              "the first tab says %s" % estado(s.page))
        frames = s.page.evaluate("Module.arboladaFrames.count")
        time.sleep(1)
        check(s.page.evaluate("Module.arboladaFrames.count") == frames, "the first tab plays on")
        # nothing of the first tab reaches the storage any more, whatever it writes
        s.page.evaluate("FS.writeFile('/datos/savedData.dat', 'viejo'); Module.arboladaPersist()")
        time.sleep(0.5)
        second.evaluate("window.arboladaEarlierPage = true")
        second.send("Page.reload")
        second.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                        "Module.calledRun && " + shown_js("mainMenu"), 60, "the reloaded tab")
        check(not [l for l in second.console if "is damaged" in l],
              "the first tab's write reached the storage")
        check(second.evaluate("Module.ccall('arbolada_text', 'string', ['string'], ['musicState'])")
              == "NO", "the reloaded second tab lost the save")

        # the first tab takes the game back: a fresh start, and the second one stops
        s.page.evaluate("window.arboladaEarlierPage = true")
        s.page.send("Page.bringToFront")
        s.page.click("#estado button")
        s.page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                        "Module.calledRun && " + shown_js("mainMenu"), 60, "the game back in the first")
        second.wait_for("!!document.querySelector('#estado button')", 10, "the second tab's notice")
        check(s.text("musicState") == "NO", "the first tab's fresh start lost the save")

        # a page that loses the game while it is still loading never starts it: the second tab
        # takes the game back, and loses it again while a font of its page is on the way
        font = HeldRequests(second, "*DejaVuSans-Bold*")
        second.send("Page.bringToFront")
        second.evaluate("window.arboladaEarlierPage = true")
        second.click("#estado button")
        font.wait()
        s.page.wait_for("!!document.querySelector('#estado button')", 10, "the first tab's notice")
        s.page.evaluate("window.arboladaEarlierPage = true")
        s.page.send("Page.bringToFront")
        s.page.click("#estado button")
        s.page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                        "Module.calledRun && " + shown_js("mainMenu"), 60, "the game in the first again")
        second.wait_for("!window.arboladaEarlierPage && !!document.querySelector('#estado button')",
                        10, "the loading second tab's notice")
        font.release()
        time.sleep(2)
        check(estado(second) == ["Arbolada se abrió en otra pestaña.", "Jugar aquí"] and
              not second.evaluate("Module.calledRun === true"),
              "the tab that lost the game while loading says %s, started: %s"
              % (estado(second), second.evaluate("Module.calledRun === true")))
        check(not s.page.exceptions and not second.exceptions,
              "page exceptions: %s %s" % (s.page.exceptions, second.exceptions))
    finally:
        if second:
            second.close()
        s.close()


def browser_back(s):
    """The browser's own back, as a phone's back button gives it."""
    history = s.page.send("Page.getNavigationHistory")
    entry = history["entries"][history["currentIndex"] - 1]
    s.page.send("Page.navigateToHistoryEntry", {"entryId": entry["id"]})


def case_back_button_is_the_games_back_key(page_dir):
    """The browser's back in a micro-game pauses it (the pause panel) and the page stays; on the
    main menu the first back says that one more leaves, a touch keeps the player in the game,
    and two backs in a row leave the page."""
    s = Session(page_dir, PIXEL_7_LIGHT)
    try:
        s.page.navigate("about:blank")
        s.play("enter-micro-game.txt")
        s.page.touch([(4, 4)])  # the player's first touch
        address = s.page.evaluate("location.href")
        browser_back(s)
        s.page.wait_for(shown_js("pausaPanel"), 10, "the pause panel after the back")
        check(time_scale(s) == 0, "the game runs on under the pause panel")
        browser_back(s)  # once more: still paused, still here
        time.sleep(1)
        check(s.page.evaluate("location.href") == address and s.shown("pausaPanel"),
              "a second back in the pause left to %s" % s.page.evaluate("location.href"))
        s.tap_object("pausaPanel/ClickBackToMain")
        s.page.wait_for(shown_js("mainMenu"), 10, "the main menu")
        browser_back(s)
        s.page.wait_for("!document.getElementById('aviso').hidden", 10, "the word on leaving")
        check(s.page.evaluate("document.getElementById('aviso').textContent") ==
              "Vuelve atrás otra vez para salir.", "the page says %r" %
              s.page.evaluate("document.getElementById('aviso').textContent"))
        frames = s.page.evaluate("Module.arboladaFrames.count")
        s.page.wait_for("Module.arboladaFrames.count > %d + 10" % frames, 10, "the game to go on")
        check(s.page.evaluate("location.href") == address and s.shown("mainMenu"),
              "the first back on the menu left")
        s.page.touch([(4, 4)])  # the player stays
        s.page.wait_for("document.getElementById('aviso').hidden", 10, "the word to go")
        browser_back(s)
        s.page.wait_for("!document.getElementById('aviso').hidden", 10, "the word again")
        browser_back(s)
        s.page.wait_for("location.href === 'about:blank'", 10, "the second back to leave")
    finally:
        s.close()


def case_failed_downloads_say_so_and_try_again(page_dir):
    """The first load shows a bar of the bytes received, up to the whole page; a download of the
    page that fails (the fonts, the module) says so in Spanish with a Reintentar button, which,
    once the network is back, loads the game. (The page's service worker, which would answer
    from its copy of the build, is left out: the downloads are what fails.)"""
    s = Session(page_dir)
    try:
        bypass_worker(s.page)
        # every width the progress bar takes, from the page's first moment
        s.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": (
            "window.arboladaBar = [];"
            "new MutationObserver(() => { const b = document.querySelector('#estado .barra > div');"
            " if (b && window.arboladaBar[window.arboladaBar.length - 1] !== b.style.width)"
            " window.arboladaBar.push(b.style.width); })"
            ".observe(document, {subtree: true, childList: true, attributes: true});")})
        s.open()
        s.page.wait_for("typeof Module !== 'undefined' && Module.calledRun && " +
                        shown_js("mainMenu"), 60, "the main menu")
        widths = s.page.evaluate("window.arboladaBar")
        check(len(widths) >= 3 and widths[-1] == "100%", "the bar went %s" % widths)
        for blocked in ("*arbolada.DejaVuSans-Bold.*", "*.wasm"):
            s.page.send("Network.setBlockedURLs", {"urls": [blocked]})
            s.open()
            s.page.wait_for("!!document.querySelector('#estado button')", 30,
                            "the notice for %s" % blocked)
            check(estado(s.page) == ["No se pudo descargar el juego. Revisa tu conexión.",
                                     "Reintentar"], "with %s the page says %s" % (blocked, estado(s.page)))
            check(not s.page.evaluate("Module.calledRun === true"), "the game started without %s" % blocked)
            s.page.send("Network.setBlockedURLs", {"urls": []})
            s.page.click("#estado button")
            s.page.wait_for("Module.calledRun && " + shown_js("mainMenu"), 60,
                            "the main menu after Reintentar for %s" % blocked)
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
    finally:
        s.close()


def play_to_game_over(s):
    """Waits for the game to end (the micro-games left alone are lost); returns the score and
    the best score of the game-over panel."""
    s.page.wait_for("Module.ccall('arbolada_is_shown', 'number', ['string'], ['gameOver'])",
                    400, "the game to be over")
    time.sleep(0.5)
    return int(s.text("gameOver/puntajeJuego")), int(s.text("gameOver/mejorPuntaje"))


def case_whole_game_keeps_best_score(page_dir):
    """A whole game to game over, its first micro-game won by touch; then, after a reload, a
    game nobody touches: its panel still shows the first game's best score."""
    s = Session(page_dir, PIXEL_7_LIGHT)
    try:
        win_first_micro_game_by_touch(s)
        score, best = play_to_game_over(s)
        check(score >= 30 and best == score, "first game: score %d, best %d" % (score, best))
        s.wait_saved()
        s.play("start-game.txt")
        again, best_again = play_to_game_over(s)
        check(best_again == max(best, again),
              "after the reload: score %d, best %d; the first game made %d" % (again, best_again, best))
    finally:
        s.close()


def case_canvas_follows_the_page(page_dir):
    """The canvas fills the page at the device's pixel ratio and follows a resize."""
    s = Session(page_dir, IPHONE_14)
    try:
        s.play("startup.txt")
        size = s.page.evaluate("[Module.canvas.width, Module.canvas.height, innerWidth, innerHeight]")
        check(abs(size[0] - 390 * 3) <= 3 and abs(size[1] - 844 * 3) <= 3,
              "canvas %sx%s for a 390x844 page at 3x" % (size[0], size[1]))
        s.page.emulate_phone(*PIXEL_7)
        s.page.wait_for("Math.abs(Module.canvas.width - 412 * 2.625) <= 3", 10,
                        "the canvas to follow the new size")
    finally:
        s.close()


def case_online_parts_fail_in_spanish(page_dir):
    """The log-in and the registration without a network: the game's own messages, no crash."""
    s = Session(page_dir)
    try:
        s.play("online-fails.txt")
        check(not s.page.exceptions, "the page threw: %s" % s.page.exceptions[:3])
    finally:
        s.close()


def layout_case(phone):
    def case(page_dir):
        s = Session(page_dir, phone)
        try:
            s.play("layout.txt", timeout=180)
        finally:
            s.close()
    case.__doc__ = "check-layout on every menu and account popup at %dx%d, %g px per CSS px, " \
                   "touch on." % phone
    return case


def case_damaged_save_is_kept_aside(page_dir):
    """A save file damaged in the browser's storage is moved to savedData.dat.bad.1 and the
    game starts from the defaults; the move itself reaches the storage (a second reload
    still finds it and no save file is damaged any more)."""
    s = Session(page_dir)
    try:
        s.play("startup.txt")
        s.page.evaluate("FS.writeFile('/datos/savedData.dat', 'no es un registro');"
                        "Module.arboladaPersist()")
        s.page.wait_for("!Module.arboladaSaving()", 10)
        s.play("startup.txt")
        s.wait_saved()
        names = s.page.evaluate("FS.readdir('/datos')")
        check("savedData.dat.bad.1" in names, "the folder holds %s" % names)
        check(any("kept it as /datos/savedData.dat.bad.1" in line for line in s.page.console),
              "no line of the log tells where the damaged file went")
        s.play("startup.txt")
        names = s.page.evaluate("FS.readdir('/datos')")
        check("savedData.dat.bad.1" in names and "savedData.dat" not in names,
              "after a second reload the folder holds %s" % names)
        damaged = [line for line in s.page.console if "is damaged" in line]
        check(len(damaged) == 1, "the damaged file was found %d times" % len(damaged))
    finally:
        s.close()


def case_person_plays_and_answers_the_rate_prompt(page_dir):
    """No script: a person starts a game with a touch and lets it run out; at the game over the
    rate prompt is the game's own drawn dialog, whose positive answer touched opens the store
    in a new tab."""
    s = Session(page_dir, PIXEL_7_LIGHT)
    try:
        s.open()
        s.page.wait_for("Module.ccall && Module.ccall('arbolada_is_shown', 'number', ['string'],"
                        " ['mainMenu'])", 60, "the main menu")
        # The page's vibration is kept for the check: each lost micro-game buzzes, and the game
        # over buzzes longer.
        s.page.evaluate("window.arboladaBuzzes = []; navigator.vibrate = function (ms) {"
                        " window.arboladaBuzzes.push(ms); return true; }")
        if s.page.wait_for("Module.ccall('arbolada_is_shown', 'number', ['string'],"
                           " ['popupBienvenida']) || 'none'", 10) != "none":
            s.tap_object("CerrarBienvenida")
        s.page.wait_for("!Module.ccall('arbolada_is_shown', 'number', ['string'],"
                        " ['popupBienvenida'])", 10, "the welcome to close")
        s.tap_object("StartGame")
        s.page.wait_for("Module.ccall('arbolada_is_shown', 'number', ['string'], ['gameOver'])",
                        400, "the game to be over")
        s.page.wait_for("Module.ccall('arbolada_is_shown', 'number', ['string'],"
                        " ['dialogoAlerta'])", 30, "the rate prompt")
        buzzes = s.page.evaluate("window.arboladaBuzzes")
        check(buzzes == [120, 120, 120, 400],
              "the device buzzed %s, not once per lost micro-game and at the game over" % buzzes)
        check(s.text("dialogoAlerta/titulo") and s.text("dialogoAlerta/respuestaPositiva/Text"),
              "the prompt shows no title or answer")
        s.tap_object("dialogoAlerta/respuestaPositiva")
        s.page.wait_for("!Module.ccall('arbolada_is_shown', 'number', ['string'],"
                        " ['dialogoAlerta'])", 5, "the prompt to close")
        store = "https://play.google.com/store/apps/details?id="
        deadline = time.monotonic() + 10
        while not any(t.get("url", "").startswith(store) for t in s.browser.tabs()):
            check(time.monotonic() < deadline,
                  "no tab opened the store: %s" % [t.get("url") for t in s.browser.tabs()])
            time.sleep(0.2)
    finally:
        s.close()


def case_tilt_comes_from_the_device_motion(page_dir):
    """The page's motion events are the game's acceleration, in g on the game's axes (a phone
    held upright reads y = -1); without any, the resting -1 g on z of the arrow-key fallback."""
    s = Session(page_dir)
    try:
        s.play("enter-micro-game.txt")
        rest = json.loads(s.page.evaluate("Module.ccall('arbolada_acceleration', 'string')"))
        check(rest == [0, 0, -1], "before any motion the game reads %s" % rest)
        cases = [((0, 9.80665, 0), (0, -1, 0)), ((0, 0, 9.80665), (0, 0, -1)),
                 ((4.903325, 0, -8.4925), (-0.5, 0, 0.866))]
        for (ax, ay, az), want in cases:
            s.page.evaluate(
                "window.dispatchEvent(new DeviceMotionEvent('devicemotion', "
                "{accelerationIncludingGravity: {x: %r, y: %r, z: %r}, interval: 16}))"
                % (ax, ay, az))
            got = s.page.wait_for(
                "(() => { const a = JSON.parse(Module.ccall('arbolada_acceleration', 'string'));"
                " return a.every((v, i) => Math.abs(v - %s[i]) < 0.01) ? a : null; })()"
                % json.dumps(list(want)), 5, "the game to read %s for %s" % (want, (ax, ay, az)))
            check(got, "no reading")
    finally:
        s.close()


def case_registration_online_and_session_kept(page_dir):
    """Page and service on one origin: a registration through the form reaches the real server
    and plants the first tree; after a reload the page still holds the player."""
    s = Session(page_dir, online=True)
    try:
        s.play("register-online.txt")
        log = s.server.output()
        check("/VIVERERIDADIREDIVE/Services/" in log and " 200 " in log,
              "the server saw no service call:\n" + log[-2000:])
        s.wait_saved()
        # The service's session token, kept in this origin's storage beside the save.
        token = s.page.evaluate(
            "JSON.parse(FS.readFile('/datos/' + %s, {encoding: 'utf8'})).token" % json.dumps(SESSION_FILE))
        check(token, "no session token kept in the browser's storage")
        s.play("session-kept.txt")
        check(s.page.evaluate(
            "JSON.parse(FS.readFile('/datos/' + %s, {encoding: 'utf8'})).token" % json.dumps(SESSION_FILE))
              == token, "the session token did not survive the reload")
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
        violations = [line for line in s.page.console if "Content Security Policy" in line]
        check(not violations, "the page broke its own policy: %s" % violations)
    finally:
        s.close()


def keyboard_input(s):
    """The page's element that has the focus, when it is a text input: its attributes, value
    and caret; None otherwise."""
    return s.page.evaluate(
        "(() => { const e = document.activeElement;"
        " if (!e || e.tagName !== 'INPUT') return null;"
        " return {type: e.type, inputmode: e.getAttribute('inputmode'),"
        " autocomplete: e.getAttribute('autocomplete'),"
        " autocapitalize: e.getAttribute('autocapitalize'),"
        " enterkeyhint: e.getAttribute('enterkeyhint'), value: e.value,"
        " caret: e.selectionStart}; })()")


def wait_text(s, name, want, what):
    s.page.wait_for("Module.ccall('arbolada_text', 'string', ['string'], [%s]) === %s"
                    % (json.dumps(name), json.dumps(want)), 10, what)


def case_registration_typed_on_the_phone_keyboard(page_dir):
    """A phone player registers through the form by typing on the phone's keyboard: a touch on a
    field gives the page a focused text input of the right kind (so the phone opens its
    keyboard), what the keyboard commits, an input method's composition (an accent, predictive
    text), the caret keys, the delete key and Enter all reach the game's field; Enter closes the
    keyboard; the registration reaches the real server with the typed name."""
    s = Session(page_dir, online=True)
    try:
        s.open()
        s.page.wait_for("Module.ccall && " + shown_js("popupBienvenida"), 60, "the welcome")
        s.tap_object("ClickLoginLogoutBD")
        s.page.wait_for(shown_js("popupRegistroLogin/nombre"), 10, "the form")
        time.sleep(0.5)
        check(keyboard_input(s) is None, "a text input has the focus before any field was touched")

        s.tap_object("popupRegistroLogin/nombre")
        s.page.wait_for("document.activeElement && document.activeElement.tagName === 'INPUT'",
                        10, "a text input to take the focus")
        seen = keyboard_input(s)
        check(seen["autocomplete"] == "given-name" and seen["autocapitalize"] == "words" and
              seen["enterkeyhint"] == "done" and seen["type"] == "text",
              "the name's input is %s" % seen)
        s.page.insert_text("Aa")
        wait_text(s, "popupRegistroLogin/nombre", "Aa", "the keyboard's letters in the field")
        s.page.press_key("ArrowLeft")
        s.page.insert_text("n")
        wait_text(s, "popupRegistroLogin/nombre", "Ana", "a letter typed at the moved caret")
        s.page.press_key("End")
        s.page.insert_text("x")
        s.page.press_key("Backspace")
        wait_text(s, "popupRegistroLogin/nombre", "Ana", "the delete key to remove the x")

        s.tap_object("popupRegistroLogin/apellido")
        s.page.wait_for("document.activeElement && "
                        "document.activeElement.getAttribute('autocomplete') === 'family-name'",
                        10, "the surname's input")
        check(keyboard_input(s)["value"] == "", "the surname's input starts with %r"
              % keyboard_input(s)["value"])
        for step in ("P", "Pe", "Pé", "Pér", "Pére"):
            s.page.compose(step)
        wait_text(s, "popupRegistroLogin/apellido", "Pére", "the composition shown in the field")
        s.page.insert_text("Pérez")
        wait_text(s, "popupRegistroLogin/apellido", "Pérez", "the composed word committed")
        check(s.text("popupRegistroLogin/nombre") == "Ana",
              "the first field holds %r after the second was typed" %
              s.text("popupRegistroLogin/nombre"))

        s.tap_object("popupRegistroLogin/email")
        s.page.wait_for("document.activeElement && "
                        "document.activeElement.getAttribute('inputmode') === 'email'",
                        10, "the e-mail's input")
        seen = keyboard_input(s)
        check(seen["autocomplete"] == "email" and seen["autocapitalize"] == "none",
              "the e-mail's input is %s" % seen)
        s.page.insert_text("ana@example.com")
        wait_text(s, "popupRegistroLogin/email", "ana@example.com", "the e-mail in the field")
        s.page.press_key("Enter")
        s.page.wait_for("!document.activeElement || document.activeElement.tagName !== 'INPUT'",
                        10, "Enter to close the keyboard")

        s.tap_object("registroBtn")
        s.page.wait_for(shown_js("popupTerminos"), 20, "the terms")
        s.tap_object("toggleInfoBrillora")
        s.tap_object("btnAceptar")
        s.page.wait_for(shown_js("iMedalla") + " && !" + shown_js("feedback_loading"), 30,
                        "the first tree")
        # The e-mail is the player's own: public replies give it empty, so it is read from the
        # server's database itself.
        with contextlib.closing(sqlite3.connect(os.path.join(s.server.dir, "arbolada.db"))) as db:
            players = db.execute("SELECT nombre, apellido, correo FROM users").fetchall()
        check(players == [("Ana", "Pérez", "ana@example.com")], "the server holds %s" % players)
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
    finally:
        s.close()


def case_ended_sessions_stay_ended(page_dir):
    """Sessions the game ends are gone from this origin's storage too, not only from the page's
    memory: a social network session it drops at start does not come back at the next reload,
    and after a log-out in the settings and a reload the page holds no player and no token."""
    s = Session(page_dir, online=True)
    dropped = "the stored social network session is unreadable; it was dropped"
    try:
        s.play("startup.txt")
        s.page.evaluate("FS.writeFile('/datos/social_session.json', 'no es una sesión');"
                        "Module.arboladaPersist()")
        s.page.wait_for("!Module.arboladaSaving()", 10)
        s.play("startup.txt")
        s.page.wait_for("!FS.readdir('/datos').includes('social_session.json')", 20,
                        "the game to drop the unreadable social network session")
        s.page.wait_for("!Module.arboladaSaving()", 10)
        s.play("register-online.txt")
        times = len([line for line in s.page.console if dropped in line])
        check(times == 1, "the dropped session came back after a reload (dropped %d times)" % times)
        s.wait_saved()
        s.play("log-out.txt")
        s.wait_saved()
        s.play("logged-out.txt")
        names = s.page.evaluate("FS.readdir('/datos')")
        check(SESSION_FILE not in names,
              "after the log-out and a reload the browser's storage holds %s" % names)
    finally:
        s.close()


def service_users(s):
    """Every player the real server holds, read from its users service."""
    with urllib.request.urlopen(s.server.url(
            "VIVERERIDADIREDIVE/Services/UsuarioServices.svc/GetAllUsuarios")) as reply:
        users = json.load(reply)
    # The service's envelope: the list, or its JSON text, under the operation's Result member.
    if isinstance(users, dict):
        users = users.get("GetAllUsuariosResult", users)
    return json.loads(users) if isinstance(users, str) else users


def case_clan_created_and_join_request_answered(page_dir):
    """Two players in one page, one after the other, against the real server: the first
    registers and creates a clan, the second registers and asks to join it, the first logs in
    again through the form and accepts the request in the clan's inbox."""
    s = Session(page_dir, online=True)
    try:
        s.play("register-online.txt")
        s.wait_saved()
        s.play("clan-create.txt")
        s.wait_saved()
        s.play("clan-ask.txt")
        s.wait_saved()
        s.play("clan-answer.txt")
        users = {u["userNombre"]: u for u in service_users(s)}
        ines, luis = users["Inés"], users["Luis"]
        check(ines["userClanId"] > 0 and luis["userClanId"] == ines["userClanId"],
              "the server holds Inés in clan %s and Luis in clan %s"
              % (ines["userClanId"], luis["userClanId"]))
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
    finally:
        s.close()


def game_log_line(s, prefix, timeout):
    """Waits for the game's log line that starts with `prefix`; returns the rest of it."""
    deadline = time.monotonic() + timeout
    while True:
        s.page.evaluate("1")  # takes the console events that came meanwhile
        for line in s.page.console:
            if prefix in line:
                return line[line.index(prefix) + len(prefix):]
        check(time.monotonic() < deadline, "no log line %r:\n%s" % (prefix, s.console_tail()))
        time.sleep(0.2)


def new_tab(s, prefix, timeout=15):
    """The browser's tab whose address starts with `prefix`, once it has one."""
    deadline = time.monotonic() + timeout
    while True:
        tabs = [t for t in s.browser.tabs() if t.get("url", "").startswith(prefix)]
        if tabs:
            return tabs[0]
        check(time.monotonic() < deadline,
              "no tab opened %s: %s" % (prefix, [t.get("url") for t in s.browser.tabs()]))
        time.sleep(0.2)


def time_scale(s):
    return s.page.evaluate("Module.ccall('arbolada_time_scale', 'number', [], [])")


def case_share_on_facebook_in_a_new_tab(page_dir):
    """A person touches Compartir: the feed dialog of the social network's emulation opens in a
    new tab, which cannot reach the game's page, and the game waits covered. The person
    publishes there; the dialog comes back to the page's callback, which hands the answer to
    the game and closes its tab: the game logs the post and plays on. A second share's tab
    closed without publishing ends as cancelled; the tweet page opens in a tab of its own and
    leaves the game playing."""
    s = Session(page_dir, PIXEL_7_LIGHT, social=True)
    social = s.social
    feed = social.base + "dialog/feed"
    try:
        s.open()
        # The social network's part of the game starts a moment after the menu, and its check
        # of a kept session ends with the welcome.
        game_log_line(s, "SocialLoginResult: ", 60)
        s.page.wait_for("Module.ccall('arbolada_is_shown', 'number', ['string'],"
                        " ['popupBienvenida'])", 10, "the welcome")
        s.tap_object("CerrarBienvenida")
        s.tap_object("ClickToLeaderboards")
        s.page.wait_for("Module.ccall('arbolada_is_shown', 'number', ['string'],"
                        " ['leaderboards/ShareOnFB'])", 10, "the leaderboard screen")
        time.sleep(0.5)

        s.tap_object("leaderboards/ShareOnFB")
        tab = new_tab(s, feed)
        check(time_scale(s) == 0, "the game runs on under the dialog (time scale %s)" % time_scale(s))
        dialog = cdp.Page(tab["webSocketDebuggerUrl"])
        try:
            dialog.wait_for("document.readyState === 'complete' && "
                            "document.querySelector('button[value=continue]') !== null", 15,
                            "the feed dialog's page")
            check(dialog.evaluate("window.opener") is None, "the dialog's tab reaches the game")
            dialog.evaluate("document.querySelector('button[value=continue]').click()")
        finally:
            dialog.close()
        answer = game_log_line(s, "result FBShareCallback: ", 20)
        check(json.loads(answer) == {"post_id": "1001_1"}, "the game got %s" % answer)
        s.page.wait_for("Module.ccall('arbolada_time_scale', 'number', [], []) === 1", 10,
                        "the game to play on after the share")
        deadline = time.monotonic() + 10
        while [t for t in s.browser.tabs() if "dialog_done.html" in t.get("url", "")
               or t.get("url", "").startswith(feed)]:
            check(time.monotonic() < deadline, "the share's tab stayed open: %s"
                  % [t.get("url") for t in s.browser.tabs()])
            time.sleep(0.2)
        shares = social.get("shares")["data"]
        check(len(shares) == 1 and shares[0]["link"] == social.base + "landing"
              and shares[0]["name"] == "#Brillora"
              and shares[0]["description"].startswith("Supera mi puntaje y regala un árbol"),
              "the emulation recorded %s" % shares)

        s.page.console.clear()
        s.tap_object("leaderboards/ShareOnFB")
        tab = new_tab(s, feed)
        urllib.request.urlopen("http://127.0.0.1:%d/json/close/%s" % (s.browser.port, tab["id"]))
        answer = game_log_line(s, "result FBShareCallback: ", 20)
        check(json.loads(answer) == {"cancelled": True}, "the closed tab gave %s" % answer)
        s.page.wait_for("Module.ccall('arbolada_time_scale', 'number', [], []) === 1", 10,
                        "the game to play on after the closed tab")

        s.tap_object("leaderboards/ShareOnTwitter")
        tab = new_tab(s, "https://twitter.com/intent/tweet?text=")
        check(time_scale(s) == 1, "the tweet page covers the game")
        tweet = cdp.Page(tab["webSocketDebuggerUrl"])
        try:
            check(tweet.evaluate("window.opener") is None, "the tweet's tab reaches the game")
        finally:
            tweet.close()
        check(len(social.get("shares")["data"]) == 1, "a share was recorded without publishing")
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
    finally:
        s.close()


def case_online_game_over_reports_score_and_trees(page_dir):
    """A registered player's game, its first micro-game won by touch, to game over: the score
    reaches the real server and the panel shows the trees the service granted for it (one per
    10 points here, at most 10)."""
    s = Session(page_dir, PIXEL_7_LIGHT, online=True, server_extra=["--set", "points_per_tree=10"])
    try:
        s.play("register-online.txt")
        s.wait_saved()
        win_first_micro_game_by_touch(s)
        score, _ = play_to_game_over(s)
        check(score >= 30, "the game made %d" % score)
        deadline = time.monotonic() + 20
        while not [l for l in s.server.output().splitlines()
                   if "actualizarpuntaje" in l.lower() and " 200 " in l]:
            check(time.monotonic() < deadline,
                  "no score report reached the server:\n" + s.server.output()[-2000:])
            time.sleep(0.2)
        s.page.wait_for("Module.ccall('arbolada_is_shown', 'number', ['string'], "
                        "['gameOver/numArboles'])", 20, "the trees on the game-over panel")
        trees = s.text("gameOver/numArboles")
        check(trees == str(min(score // 10, 10)),
              "a game of %d points shows %r trees" % (score, trees))
    finally:
        s.close()


def case_reload_transfers_only_the_page(page_dir):
    """The page as arbolada-server --web gives it out: the first visit downloads the module
    compressed (the build's .gz files); on a reload, and on a later visit, the browser keeps the
    content-hashed files and asks only for the page (and its settings), and the game starts
    again. (The page's service worker, which would answer from its own copy, is left out: this
    is what a browser's cache does without it.)"""
    s = Session(page_dir, online=True)
    try:
        bypass_worker(s.page)

        def visit(load, what):
            s.page.evaluate("window.arboladaEarlierPage = true")
            s.page.events.clear()
            load()
            s.page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                            "Module.calledRun && Module.ccall("
                            "'arbolada_is_shown', 'number', ['string'], ['mainMenu'])", 120,
                            "the main menu after " + what)
            time.sleep(0.5)
            s.page.evaluate("1")  # late events land in this visit's count
            loads = {}
            for message in s.page.events:
                params = message.get("params", {})
                if message.get("method") == "Network.requestWillBeSent":
                    loads[params["requestId"]] = [params["request"]["url"], 0]
                elif message.get("method") == "Network.loadingFinished" and \
                        params["requestId"] in loads:
                    loads[params["requestId"]][1] = int(params.get("encodedDataLength", 0))
            return {url.rsplit("/", 1)[-1].split("?")[0]: size for url, size in loads.values()}

        cold = visit(lambda: s.open(), "the first visit")
        raw = sum(os.path.getsize(os.path.join(page_dir, n)) for n in cold if n and
                  os.path.exists(os.path.join(page_dir, n)))
        check(any(n.endswith(".wasm") for n in cold) and sum(cold.values()) < 0.7 * raw,
              "the first visit took %d bytes for files of %d: %s" % (sum(cold.values()), raw, cold))
        for what, load in (("a reload", lambda: s.page.send("Page.reload")),
                           ("a later visit", lambda: s.open())):
            again = visit(load, what)
            over_wire = {n: b for n, b in again.items() if b > 0}
            # the page, the page's settings from the server (page-settings.json) and its web
            # manifest
            check("index.html" in over_wire and
                  set(over_wire) <= {"index.html", "page-settings.json", "manifest.webmanifest"}
                  and sum(over_wire.values()) < 4000,
                  "%s took %s over the wire" % (what, over_wire))
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
    finally:
        s.close()


def case_client_unit_tests_on_fetch(page_dir):
    """The client's unit tests (engine/net's and the service client's, the desktop's cases) run
    on the browser's fetch: the test program (build/web/unit-tests) in a page served by
    arbolada-loopback-peer, the loopback server those cases talk to, on one origin."""
    peer = cdp.LoopbackPeer(PEER[0], os.path.join(os.path.dirname(page_dir), "unit-tests"))
    browser = cdp.Browser()
    try:
        page = browser.page()
        page.navigate(peer.url("_page/index.html"))
        report = page.wait_for("Module.arboladaTests && Module.arboladaTests.done && "
                               "Module.arboladaTests", 300, "the unit tests to end")
        output = "\n".join(report["output"])
        summary = [line for line in report["output"] if line.startswith("[  PASSED  ]")]
        print(summary[0] if summary else output[-300:])
        check(report["code"] == 0, "the unit tests failed in the browser (%s):\n%s\n%s" % (
            report["code"], output[-6000:], "\n".join(page.console[-10:])))
    finally:
        browser.close()
        peer.close()


def shown_js(name):
    return "Module.ccall('arbolada_is_shown', 'number', ['string'], [%s])" % json.dumps(name)


def open_facebook_dialog(s):
    """The page opened afresh, the welcome's Facebook button touched: the pop-up with the
    social network's login dialog, as a Page."""
    s.page.send("Network.enable")
    s.open()
    s.page.wait_for("Module.ccall && " + shown_js("ClickOnFB"), 60, "the welcome's Facebook button")
    return touch_facebook_button(s)


def touch_facebook_button(s):
    s.tap_object("ClickOnFB")
    tab = s.browser.wait_tab(s.social.url("dialog/oauth?"), 15)
    popup = cdp.Page(tab["webSocketDebuggerUrl"])
    popup.id = tab["id"]
    return popup


def answer_login_dialog(popup, user_id, scope):
    """A person at the login dialog: picks the user and presses Continuar, with the mouse."""
    popup.wait_for("document.readyState === 'complete' && location.href.includes(%s) && "
                   "!!document.querySelector('button[value=continue]')"
                   % json.dumps("scope=" + scope), 15, "the dialog asking for " + scope)
    popup.evaluate("document.querySelector('select[name=user_id]').value = %s" % json.dumps(user_id))
    popup.click("button[value=continue]")


def network_urls(page):
    return [e["params"]["request"]["url"] for e in page.events
            if e.get("method") == "Network.requestWillBeSent"]


def case_facebook_login_in_a_popup_then_friends_ranking(page_dir):
    """The Facebook log-in in the browser: the welcome's button opens the social network's
    dialog in a pop-up (redirect to the page's callback, PKCE S256, a fresh state), a person
    answers both steps in it, the callback takes the code out of the address and hands it to
    the game, which exchanges it; then the registration with the network's data and the
    friends ranking with the pictures from the emulation."""
    s = Session(page_dir, social=True)
    try:
        popup = open_facebook_dialog(s)
        dialog = urllib.parse.urlsplit(popup.evaluate("location.href"))
        asked = urllib.parse.parse_qs(dialog.query)
        check(asked.get("redirect_uri") == [s.server.url("dialog_done.html")]
              and asked.get("code_challenge_method") == ["S256"]
              and len(asked.get("code_challenge", [""])[0]) == 43
              and len(asked.get("state", [""])[0]) >= 16,
              "the dialog was opened with %s" % asked)
        check(popup.evaluate("window.opener") is None, "the dialog's window reaches the game")
        answer_login_dialog(popup, "1001", "public_profile")
        # The callback page is reached with the code, and the address loses it at once.
        deadline = time.monotonic() + 15
        while True:
            landed = [e["params"]["frame"]["url"] for e in popup.events
                      if e.get("method") == "Page.frameNavigated"]
            replaced = [e["params"]["url"] for e in popup.events
                        if e.get("method") == "Page.navigatedWithinDocument"]
            if replaced:
                break
            check(time.monotonic() < deadline, "the callback page never changed its address")
            popup.evaluate("1")  # takes the events that came meanwhile
            time.sleep(0.05)
        check(any(u.startswith(s.server.url("dialog_done.html?code=")) for u in landed),
              "the dialog came back to %s" % landed)
        check(replaced[0] == s.server.url("dialog_done.html"),
              "the callback page's address became %s" % replaced[0])
        # The second step (publishing) goes on in the same window, then the window closes.
        answer_login_dialog(popup, "1001", "publish_actions")
        deadline = time.monotonic() + 15
        while any(t["id"] == popup.id for t in s.browser.tabs()):
            check(time.monotonic() < deadline, "the dialog's window stayed open")
            time.sleep(0.1)
        popup.close()
        s.page.wait_for(shown_js("popupRegistroLogin/registroBtn") + " && !" +
                        shown_js("feedback_loading"), 30, "the registration with the network's data")
        check(s.text("popupRegistroLogin/email") == "ana@example.com",
              "the form holds %r" % s.text("popupRegistroLogin/email"))
        stored = json.loads(s.page.evaluate(
            "FS.readFile('/datos/social_session.json', {encoding: 'utf8'})"))
        token = stored["access_token"]
        check(stored["user_id"] == "1001" and "publish_actions" in stored["permissions"],
              "the page keeps %s" % {k: v for k, v in stored.items() if k != "access_token"})
        s.tap_object("registroBtn")
        s.page.wait_for(shown_js("popupTerminos"), 20, "the terms")
        s.tap_object("toggleInfoBrillora")
        s.tap_object("btnAceptar")
        s.page.wait_for(shown_js("iMedalla") + " && !" + shown_js("feedback_loading"), 30,
                        "the first tree")
        s.tap_object("popupSimple/Cerrar")
        s.page.wait_for("!" + shown_js("popupSimple"), 10, "the message to close")
        s.tap_object("ClickToLeaderboards")
        s.page.wait_for(shown_js("verticalScroll/row2"), 30, "the friends ranking")
        rows = [("1. ", "José Núñez ", "450"), ("2. ", "Ana Pérez ", "120"), ("3. ", "Ibáñez ", "90")]
        for i, (position, name, points) in enumerate(rows):
            row = "verticalScroll/row%d/" % i
            seen = (s.text(row + "posicion").strip() + " ", s.text(row + "nombre"),
                    s.text(row + "puntos"))
            check(seen == (position, name, points), "row %d shows %s" % (i, seen))
            picture = s.page.wait_for(
                "(() => { const p = Module.ccall('arbolada_image', 'string', ['string'], [%s]);"
                " return p && JSON.parse(p).texture === 'picture' ? p : null; })()"
                % json.dumps(row + "imagen"), 20, "the picture of row %d" % i)
            check(json.loads(picture)["width"] == 50, "row %d draws %s" % (i, picture))
        # The token stays in this origin's storage: in no address the page asked for, nowhere
        # in the log, and the tab's storage keeps no secret of the log-in.
        urls = network_urls(s.page)
        check(any(u.startswith(s.social.url("me")) for u in urls), "no Graph request seen")
        leaked = [u for u in urls + [s.page.evaluate("location.href")] if token in u]
        check(not leaked, "the token is in the addresses %s" % leaked)
        check(not [l for l in s.page.console if token in l], "the token is in the log")
        check(s.page.evaluate("sessionStorage.length") == 0, "the tab's storage keeps %s" %
              s.page.evaluate("JSON.stringify(sessionStorage)"))
        check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)
        violations = [l for l in s.page.console if "Content Security Policy" in l or "CORS" in l]
        check(not violations, "the page broke its own policy: %s" % violations)
    finally:
        s.close()


def case_facebook_login_in_the_tab_where_popups_are_blocked(page_dir):
    """Where the browser refuses the pop-up, the game's own tab goes to the dialog and comes
    back through the callback, which takes the code out of the address; the page that starts
    again finishes the log-in (the network's data in the registration form) and keeps no
    secret of it in the tab's storage."""
    s = Session(page_dir, social=True)
    try:
        s.page.send("Network.enable")
        s.open()
        s.page.wait_for("Module.ccall && " + shown_js("ClickOnFB"), 60,
                        "the welcome's Facebook button")
        # What a pop-up blocker does to the page's window.open.
        s.page.evaluate("window.open = function () { return null; }")
        s.tap_object("ClickOnFB")
        s.page.wait_for("location.href.startsWith(%s)" % json.dumps(s.social.url("dialog/oauth?")),
                        15, "the tab to show the dialog")
        answer_login_dialog(s.page, "1001", "public_profile")
        s.page.wait_for("Module.ccall && " + shown_js("popupRegistroLogin/registroBtn"), 60,
                        "the registration with the network's data after the tab came back")
        check(s.text("popupRegistroLogin/email") == "ana@example.com",
              "the form holds %r" % s.text("popupRegistroLogin/email"))
        landed = [e["params"]["frame"]["url"] for e in s.page.events
                  if e.get("method") == "Page.frameNavigated" and not e["params"]["frame"].get("parentId")]
        replaced = [e["params"]["url"] for e in s.page.events
                    if e.get("method") == "Page.navigatedWithinDocument"]
        check(any(u.startswith(s.server.url("dialog_done.html?code=")) for u in landed)
              and s.server.url("dialog_done.html") in replaced,
              "the tab went %s, its address became %s" % (landed, replaced))
        check(s.page.evaluate("location.href") == s.server.url("index.html"),
              "the tab came back to %s" % s.page.evaluate("location.href"))
        stored = json.loads(s.page.evaluate(
            "FS.readFile('/datos/social_session.json', {encoding: 'utf8'})"))
        check(stored["user_id"] == "1001", "the page keeps the session of %s" % stored["user_id"])
        check(s.page.evaluate("sessionStorage.length") == 0, "the tab's storage keeps %s" %
              s.page.evaluate("JSON.stringify(sessionStorage)"))
        check(not [u for u in network_urls(s.page) if stored["access_token"] in u],
              "the token is in an address")
    finally:
        s.close()


def case_facebook_login_refuses_a_foreign_answer_and_a_closed_popup(page_dir):
    """An answer that did not come from this log-in (another state) is refused without any
    exchange; a pop-up closed by the person is a cancelled log-in. Both times the welcome is
    back and no session is kept."""
    s = Session(page_dir, social=True)
    try:
        popup = open_facebook_dialog(s)
        popup.navigate(s.server.url("dialog_done.html?code=forjado&state=otro"))
        s.page.wait_for(shown_js("popupBienvenida") + " && !" + shown_js("feedback_loading"), 20,
                        "the welcome after the foreign answer")
        check(not [u for u in network_urls(s.page) if "oauth/access_token" in u],
              "a foreign code was exchanged")
        check(any("state mismatch" in l for l in s.page.console),
              "no line of the log tells the answer was refused")
        deadline = time.monotonic() + 10
        while any(t["id"] == popup.id for t in s.browser.tabs()):
            check(time.monotonic() < deadline, "the refused dialog's window stayed open")
            time.sleep(0.1)
        popup.close()
        popup = touch_facebook_button(s)
        popup.close()
        with urllib.request.urlopen("http://127.0.0.1:%d/json/close/%s"
                                    % (s.browser.port, popup.id)):
            pass
        deadline = time.monotonic() + 20
        while not any("user cancelled login" in l for l in s.page.console):
            check(time.monotonic() < deadline, "the closed pop-up did not end as a cancelled log-in")
            s.page.evaluate("1")  # takes the console lines that came meanwhile
            time.sleep(0.1)
        s.page.wait_for(shown_js("popupBienvenida") + " && !" + shown_js("feedback_loading"), 10,
                        "the welcome after the closed pop-up")
        check(not s.page.evaluate("FS.analyzePath('/datos/social_session.json').exists"),
              "a session was kept")
    finally:
        s.close()


def case_play_web_serves_the_page_and_nothing_else(page_dir):
    """scripts/play --web as the README gives it, on trees built already: the one address it
    prints opens the game, whose Facebook log-in works against the emulation it started; of
    the web build tree only the page is given out (no build file, no test program)."""
    s = Session(page_dir, play=True)
    try:
        tree = os.path.dirname(page_dir)
        outside = []
        for name in sorted(os.listdir(tree)):
            if name == os.path.basename(page_dir):
                continue
            path = os.path.join(tree, name)
            for folder, _, files in os.walk(path):
                if files:
                    path = os.path.join(folder, sorted(files)[0])
                    break
            # (a tree built before the page had its folder still holds copies of its files)
            if os.path.isfile(path) and not os.path.exists(os.path.join(page_dir, name)):
                outside.append(os.path.relpath(path, tree))
        check("CMakeCache.txt" in outside and
              any(p.startswith("unit-tests" + os.sep) for p in outside),
              "the web build tree holds %s" % outside)
        served = []
        for path in outside + ["page/index.html"]:
            try:
                with urllib.request.urlopen(s.server.url(urllib.parse.quote(path))):
                    served.append(path)
            except urllib.error.HTTPError as e:
                if e.code != 404:
                    served.append("%s (%d)" % (path, e.code))
        check(not served, "the build's own files were served: %s" % served)
        logs_in_with_facebook(s)
    finally:
        s.close()


def case_play_web_lan_logs_in_at_the_network_address(page_dir):
    """scripts/play --web --lan: the one address it prints is this machine's network address,
    and the page opened there logs in to the emulation at that address too, as a phone on the
    same network would."""
    if not [a for a in subprocess.run(["hostname", "-I"], capture_output=True, text=True)
            .stdout.split() if ":" not in a]:
        raise Skipped("this machine has no network address")
    s = Session(page_dir, play="lan")
    try:
        host = urllib.parse.urlsplit(s.server.url()).hostname
        check(host != "127.0.0.1", "play printed %s" % s.server.url())
        check(urllib.parse.urlsplit(s.social.url()).hostname == host,
              "the page's social network is at %s" % s.social.url())
        logs_in_with_facebook(s)
    finally:
        s.close()


def logs_in_with_facebook(s):
    """The welcome's Facebook button, the pop-up answered by user 1001 in both steps, then the
    registration form holding the network's data."""
    popup = open_facebook_dialog(s)
    answer_login_dialog(popup, "1001", "public_profile")
    answer_login_dialog(popup, "1001", "publish_actions")
    s.page.wait_for(shown_js("popupRegistroLogin/registroBtn") + " && !" +
                    shown_js("feedback_loading"), 30, "the registration with the network's data")
    check(s.text("popupRegistroLogin/email") == "ana@example.com",
          "the form holds %r" % s.text("popupRegistroLogin/email"))
    check(not s.page.exceptions, "page exceptions: %s" % s.page.exceptions)


CASES = {
    "startup": case_startup,
    "players-page-has-no-test-hooks": case_players_page_has_no_test_hooks,
    "plays-offline-and-takes-a-new-build": case_plays_offline_and_takes_a_new_build,
    "installable-and-full-screen-on-the-first-touch":
        case_installable_and_full_screen_on_the_first_touch,
    "controls-keep-clear-of-the-notch": case_controls_keep_clear_of_the_notch,
    "micro-game-by-touch": case_micro_game_by_touch,
    "music-setting-survives-reload": case_music_setting_survives_reload,
    "a-change-survives-a-reload-right-after-it": case_a_change_survives_a_reload_right_after_it,
    "pictures-stay-out-of-the-browsers-storage": case_pictures_stay_out_of_the_browsers_storage,
    "hidden-page-pauses-mutes-and-saves": case_hidden_page_pauses_mutes_and_saves,
    "one-tab-owns-the-save": case_one_tab_owns_the_save,
    "back-button-is-the-games-back-key": case_back_button_is_the_games_back_key,
    "failed-downloads-say-so-and-try-again": case_failed_downloads_say_so_and_try_again,
    "whole-game-keeps-best-score": case_whole_game_keeps_best_score,
    "canvas-follows-the-page": case_canvas_follows_the_page,
    "damaged-save-is-kept-aside": case_damaged_save_is_kept_aside,
    "tilt-comes-from-the-device-motion": case_tilt_comes_from_the_device_motion,
    "online-parts-fail-in-spanish": case_online_parts_fail_in_spanish,
    "person-plays-and-answers-the-rate-prompt": case_person_plays_and_answers_the_rate_prompt,
    "registration-online-and-session-kept": case_registration_online_and_session_kept,
    "registration-typed-on-the-phone-keyboard": case_registration_typed_on_the_phone_keyboard,
    "online-game-over-reports-score-and-trees": case_online_game_over_reports_score_and_trees,
    "ended-sessions-stay-ended": case_ended_sessions_stay_ended,
    "clan-created-and-join-request-answered": case_clan_created_and_join_request_answered,
    "share-on-facebook-in-a-new-tab": case_share_on_facebook_in_a_new_tab,
    "facebook-login-in-a-popup-then-friends-ranking":
        case_facebook_login_in_a_popup_then_friends_ranking,
    "facebook-login-in-the-tab-where-popups-are-blocked":
        case_facebook_login_in_the_tab_where_popups_are_blocked,
    "facebook-login-refuses-a-foreign-answer-and-a-closed-popup":
        case_facebook_login_refuses_a_foreign_answer_and_a_closed_popup,
    "layout-412x915": layout_case(PIXEL_7),
    "layout-390x844": layout_case(IPHONE_14),
    "client-unit-tests-on-fetch": case_client_unit_tests_on_fetch,
    "reload-transfers-only-the-page": case_reload_transfers_only_the_page,
    "play-web-serves-the-page-and-nothing-else": case_play_web_serves_the_page_and_nothing_else,
    "play-web-lan-logs-in-at-the-network-address": case_play_web_lan_logs_in_at_the_network_address,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", help="the built tests' page's folder (build/web/test-page)")
    parser.add_argument("--list", action="store_true", help="print the cases' names")
    parser.add_argument("--server", help="arbolada-server for the online cases")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    names = args.cases or list(CASES)
    unknown = [n for n in names if n not in CASES]
    if unknown:
        parser.error("no case named " + ", ".join(unknown))
    if not args.page:
        parser.error("--page is needed to run cases")
    page_dir = os.path.abspath(args.page)
    if args.server:
        SERVER[0] = os.path.abspath(args.server)
    if os.path.exists(os.path.join(page_dir, "CMakeCache.txt")):
        parser.error("%s is the web build tree; the tests' page is in %s" % (
            page_dir, os.path.join(page_dir, "test-page")))
    if not os.path.exists(os.path.join(page_dir, "index.html")):
        parser.error("no built page in %s (scripts/build web)" % page_dir)
    passed = failed = skipped = 0
    for name in names:
        started = time.monotonic()
        try:
            CASES[name](page_dir)
            passed += 1
            print("web %s: passed (%.1f s)" % (name, time.monotonic() - started), flush=True)
        except Skipped as e:
            skipped += 1
            print("skipped: %s\nweb %s: skipped" % (e, name), flush=True)
        except Exception as e:  # a case's failure of any kind is reported, the others still run
            failed += 1
            detail = str(e) if isinstance(e, (Failure, cdp.PageError)) else traceback.format_exc()
            print("web %s: FAILED (%.1f s)\n%s" % (name, time.monotonic() - started, detail),
                  flush=True)
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    if failed:
        return 1
    return ALL_SKIPPED if skipped and not passed else 0


if __name__ == "__main__":
    sys.exit(main())
