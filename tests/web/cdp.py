"""A small driver of Debian's Chromium through its DevTools protocol, for the page's tests.

Browser() starts a headless Chromium on a fresh profile with the DevTools protocol on a port the
system picks, and opens one tab; Page speaks the protocol to that tab over a WebSocket
(python3-websocket): commands with their answers, the console kept as a log, JavaScript
evaluated in the page, the phone's screen and touch emulated, touches sent as the screen would.
PageServer serves the built page and the test scripts on 127.0.0.1, on a free port; ServicePage
has the real arbolada-server serve them, SocialSim runs the social network's emulation;
LoopbackPeer serves the browser's unit-test program beside the loopback server its cases use.
"""

import functools
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


class PageServer:
    """Serves `page_dir` at /, and `scripts_dir` at /scripts/, on 127.0.0.1 (a free port)."""

    def __init__(self, page_dir, scripts_dir=None, host="127.0.0.1", port=0):
        scripts = scripts_dir

        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                clean = path.split("?", 1)[0].split("#", 1)[0]
                if scripts and clean.startswith("/scripts/"):
                    name = clean[len("/scripts/"):]
                    if re.fullmatch(r"[A-Za-z0-9_.-]+", name) and not name.startswith("."):
                        return os.path.join(scripts, name)
                    return os.path.join(scripts, ".missing")
                return super().translate_path(path)

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        Handler.extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
        Handler.extensions_map[".wasm"] = "application/wasm"
        Handler.extensions_map[".js"] = "text/javascript"
        handler = functools.partial(Handler, directory=page_dir)
        self.httpd = http.server.ThreadingHTTPServer((host, port), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def free_port():
    """A port no one listens on just now, for a server whose address others must know before it
    starts (the social network's emulation takes the page's callback as it starts)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def on_a_free_port(start, attempts=3):
    """Returns start(port) for a port free just now; when a program started meanwhile took that
    port (the cases run side by side, each starting servers), tries again on another."""
    for attempt in range(attempts):
        try:
            return start(free_port())
        except RuntimeError as e:
            if "already in use" not in str(e) or attempt == attempts - 1:
                raise


def stop(process):
    """Ends `process` as a person closing it would: asked first, killed after 10 s."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class LoggedProgram:
    """A program started in the background with its output in a log in its own temporary
    folder (removed on close); start() waits for the line that tells where it listens."""

    def __init__(self, prefix):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.log_path = os.path.join(self.dir, "program.log")
        self.log = None
        self.process = None

    def start(self, args, listening, env=None):
        """Runs `args` (in `env`, else this one) and returns the first group of the regular
        expression `listening` once the log shows it."""
        self.log = open(self.log_path, "w+")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        deadline = time.monotonic() + 30
        while True:
            match = re.search(listening, self.output())
            if match:
                return match.group(1)
            if self.process.poll() is not None or time.monotonic() > deadline:
                failure = RuntimeError("%s did not start:\n%s" % (os.path.basename(args[0]),
                                                                    self.output()))
                # stopped, its folder kept: a caller may start it again (on another port)
                stop(self.process)
                self.log.close()
                self.process = self.log = None
                raise failure
            time.sleep(0.05)

    def output(self):
        with open(self.log_path) as log:
            return log.read()

    def close(self):
        if self.process:
            stop(self.process)
        if self.log:
            self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# The emulation's app's own token (its default id and secret), with which a server asks it
# about the players' tokens.
SOCIAL_APP_TOKEN = "1500000000000001|arbolada-local-app-secret"


class SocialSim(LoggedProgram):
    """The real arbolada-social-sim on 127.0.0.1 at a free port, with the users of `users`
    and `redirects` as the page addresses its dialogs may come back to."""

    def __init__(self, program, users, redirects=()):
        super().__init__("arbolada-social-")
        args = [program, "--listen", "127.0.0.1:0", "--users", users]
        for redirect in redirects:
            args += ["--redirect", redirect]
        self.base = self.start(args, r"serving (http://127\.0\.0\.1:\d+/)")

    def url(self, path=""):
        return self.base + path

    def get(self, path):
        with urllib.request.urlopen(self.base + path) as reply:
            return json.load(reply)


class ServicePage(LoggedProgram):
    """The real arbolada-server serving the page beside the service (--web, plain HTTP) on
    127.0.0.1 at a free port (or at `port`), on a temporary SQLite file. The page's folder is a
    copy of `page_dir` with `scripts_dir` as its scripts/ (the server serves nothing that leads
    out of its folder, symbolic links included)."""

    def __init__(self, server, page_dir, scripts_dir=None, extra=(), port=0):
        super().__init__("arbolada-service-page-")
        page = os.path.join(self.dir, "page")
        try:
            shutil.copytree(page_dir, page)
            if scripts_dir:
                shutil.copytree(scripts_dir, os.path.join(page, "scripts"))
            self.port = int(self.start(
                [server, "--plain", "--listen", "127.0.0.1:%d" % port, "--web", page,
                 "--db", "sqlite:" + os.path.join(self.dir, "arbolada.db")] + list(extra),
                r"listening on http://127\.0\.0\.1:(\d+)"))
        except BaseException:
            self.close()
            raise

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)


class PlayWeb(LoggedProgram):
    """scripts/play --web on a free port, the trees already built (`build_dir` the release
    tree, `page_dir` the page it serves), its data in a temporary folder: the page and the
    service, and the social network's emulation, as a person starts them."""

    def __init__(self, script, build_dir, page_dir, lan=False):
        super().__init__("arbolada-play-web-")
        env = dict(os.environ, ARBOLADA_PLAY_NO_BUILD="1", ARBOLADA_BUILD_DIR=build_dir,
                   ARBOLADA_WEB_PAGE_DIR=page_dir, XDG_DATA_HOME=self.dir)
        printed = (r"(?m)^Open (http://[0-9.]+:\d+/) \(on a phone on the same network\)$" if lan
                   else r"(?m)^Open (http://127\.0\.0\.1:\d+/)$")

        def start(port):
            args = [script, "--web", "--port", str(port)] + (["--lan"] if lan else [])
            return self.start(args, printed, env)
        try:
            self.base = on_a_free_port(start)
        except BaseException:
            self.close()
            raise

    def url(self, path=""):
        return self.base + path


class LoopbackPeer:
    """arbolada-loopback-peer on 127.0.0.1 at a free port: the client tests' loopback server,
    serving `page_dir` (the browser's test program) at /_page/."""

    def __init__(self, program, page_dir):
        self.process = subprocess.Popen([program, page_dir], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.close()
            raise RuntimeError("arbolada-loopback-peer did not start: %r" % line)
        self.port = int(match.group(1))

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        stop(self.process)
        self.process.stdout.close()


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError("no chromium on PATH (scripts/install-web-deps installs it)")


class Browser:
    """A headless Chromium with its own profile folder, removed on close."""

    def __init__(self, width=412, height=915, timeout=60, hosts=()):
        self.profile = tempfile.mkdtemp(prefix="arbolada-chromium-")
        args = [
            find_chromium(), "--headless=new", "--no-sandbox", "--no-first-run",
            "--no-default-browser-check", "--disable-gpu-sandbox", "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader", "--remote-debugging-port=0",
            "--remote-debugging-address=127.0.0.1", "--remote-allow-origins=*",
            "--mute-audio",
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
            # Nothing leaves this machine: every host name but the loopback's (and `hosts`,
            # this machine's own addresses) fails to resolve (a page the game opens, such as
            # the store, ends in an error page), and the browser's own background services
            # stay off.
            "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1" +
            "".join(", EXCLUDE " + host for host in hosts),
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-domain-reliability", "--disable-client-side-phishing-detection",
            "--no-pings", "--metrics-recording-only", "--disable-breakpad",
            "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
            "about:blank",
        ]
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.port = None
        deadline = time.monotonic() + timeout
        # Chromium writes the chosen port into the profile folder as it starts.
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        while time.monotonic() < deadline and self.port is None:
            if self.process.poll() is not None:
                raise RuntimeError("chromium ended at start: " + self.process.stderr.read()[-2000:])
            if os.path.exists(port_file):
                with open(port_file) as f:
                    first = f.readline().strip()
                if first.isdigit():
                    self.port = int(first)
            time.sleep(0.05)
        if self.port is None:
            self.close()
            raise RuntimeError("chromium did not open its DevTools port")
        # Drain stderr so a chatty browser never blocks on a full pipe.
        threading.Thread(target=self.process.stderr.read, daemon=True).start()

    def page(self):
        deadline = time.monotonic() + 30
        while True:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port) as reply:
                targets = json.load(reply)
            pages = [t for t in targets if t.get("type") == "page"]
            if pages:
                return Page(pages[0]["webSocketDebuggerUrl"])
            if time.monotonic() > deadline:
                raise RuntimeError("chromium shows no tab")
            time.sleep(0.1)

    def tabs(self):
        """The browser's page targets (dicts with "url"), the first opened first."""
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port) as reply:
            return [t for t in json.load(reply) if t.get("type") == "page"]

    def wait_tab(self, prefix, timeout):
        """The page target whose address starts with `prefix` (a pop-up the page opened)."""
        deadline = time.monotonic() + timeout
        while True:
            for tab in self.tabs():
                if tab.get("url", "").startswith(prefix):
                    return tab
            if time.monotonic() > deadline:
                raise PageError("no tab at %s after %g s: %s" % (
                    prefix, timeout, [t.get("url") for t in self.tabs()]))
            time.sleep(0.1)

    def memory_mb(self):
        """Resident memory of the whole browser (every process of the profile), in MB."""
        total = 0
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if self.profile.encode() not in f.read():
                        continue
                with open("/proc/%s/status" % pid) as f:
                    for line in f:
                        if line.startswith("VmRSS:"):
                            total += int(line.split()[1])
            except OSError:
                continue
        return total / 1024.0

    def close(self):
        stop(self.process)
        shutil.rmtree(self.profile, ignore_errors=True)


class PageError(RuntimeError):
    pass


class Page:
    """One tab, spoken to over the DevTools protocol."""

    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=60)
        self.next_id = 0
        self.console = []  # "level: text" lines, in order
        self.exceptions = []
        self.events = []
        self.send("Runtime.enable")
        self.send("Page.enable")
        # The browser's own messages (a Content-Security-Policy refusal, a failed load).
        self.send("Log.enable")

    def _handle_event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append("%s: %s" % (params.get("type"), text))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.console.append("browser %s: %s" % (entry.get("level"), entry.get("text")))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.exceptions.append(details.get("exception", {}).get("description") or details.get("text"))
        else:
            self.events.append(message)

    def send(self, method, params=None, timeout=60):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params or {}}))
        deadline = time.monotonic() + timeout
        while True:
            self.ws.settimeout(max(0.1, deadline - time.monotonic()))
            message = json.loads(self.ws.recv())
            if message.get("id") == mine:
                if "error" in message:
                    raise PageError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._handle_event(message)
            if time.monotonic() > deadline:
                raise PageError("no answer to " + method)

    def evaluate(self, expression, await_promise=False):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise})
        if "exceptionDetails" in result:
            raise PageError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result.get("result", {}).get("value")

    def wait_for(self, expression, timeout, what=None, poll=0.1, await_promise=False):
        """Evaluates `expression` (a promise's value with `await_promise`) until it is truthy;
        returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression, await_promise)
            except PageError:
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise PageError("waited %g s for %s" % (timeout, what or expression))
            time.sleep(poll)

    def emulate_phone(self, width, height, scale, touch=True):
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})

    def emulate_safe_area(self, top=0, right=0, bottom=0, left=0):
        """The screen's unsafe edges, CSS pixels, as a phone's notch and home bar give them to
        the page's env(safe-area-inset-*)."""
        self.send("Emulation.setSafeAreaInsetsOverride", {"insets": {
            "top": top, "right": right, "bottom": bottom, "left": left}})

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def reload(self):
        self.send("Page.reload", {"ignoreCache": True})

    def touch(self, points, hold=0.0):
        """Fingers down at the (x, y) CSS pixels of the page, all at once, lifted after `hold`
        seconds."""
        fingers = [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": i + 1}
                   for i, (x, y) in enumerate(points)]
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": fingers})
        if hold:
            time.sleep(hold)
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def insert_text(self, text):
        """Text as a phone's keyboard commits it into the focused element (a word, a letter)."""
        self.send("Input.insertText", {"text": text})

    def compose(self, text):
        """A step of an input method's composition (predictive text, an accent being made):
        `text` shown as the word being composed, not committed yet."""
        self.send("Input.imeSetComposition", {"text": text, "selectionStart": len(text),
                                              "selectionEnd": len(text)})

    # The keys a phone's keyboard sends as keys: DOM key name -> Windows virtual key code.
    KEYS = {"Enter": 13, "Backspace": 8, "ArrowLeft": 37, "ArrowRight": 39, "Home": 36, "End": 35}

    def press_key(self, key):
        """One key pressed and let go in the focused element."""
        down = {"type": "keyDown", "key": key, "code": key,
                "windowsVirtualKeyCode": self.KEYS[key], "nativeVirtualKeyCode": self.KEYS[key]}
        if key == "Enter":
            down["text"] = "\r"
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": key,
                                             "windowsVirtualKeyCode": self.KEYS[key]})

    def click(self, selector):
        """A mouse's press and release in the middle of the element `selector` names, as a
        person's click (the page sees real input events)."""
        box = self.evaluate("(() => { const e = document.querySelector(%s); if (!e) return null;"
                            " const r = e.getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()"
                            % json.dumps(selector))
        if not box:
            raise PageError("nothing on the page matches " + selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1],
                                                   "button": "left", "clickCount": 1})

    def screenshot(self, path):
        import base64
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
