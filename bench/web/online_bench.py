#!/usr/bin/python3
"""Figures of the page served by arbolada-server --web (never a pass or a fail): what the page
downloads cold and on a reload (bytes over the wire, the browser's HTTP cache kept), its
start-up to the main menu both times, and one service operation from the page next to the same
operation from the desktop client, against the same server in the same run.

    bench/web/online_bench.py [--page build/web/test-page] [--server build/release/.../arbolada-server]
                              [--client build/release/tools/arbolada_client/arbolada-client]
                              [--requests 200]

The server serves a copy of the built page as the web build makes it (content-hashed names,
NAME.gz beside the large files), on plain HTTP at 127.0.0.1 and a temporary SQLite file. The
page's operation is the browser's fetch() the game's transport uses, sequential, timed in the
page while the game's menu runs: alone, and taken at the next frame after its answer (the
game's transport hands an answer over at its next frame's Pump); the desktop's is the
arbolada-client program (libcurl, one process per call, its start included) and, without the
process start, its per-call time less that of `arbolada-client --help`.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

OPERATION = "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/ObtenerRankingUsuarios"


def bytes_loaded(page):
    """Bytes over the wire of the loads the page finished since the last call."""
    total = 0
    count = 0
    for message in page.events:
        if message.get("method") == "Network.loadingFinished":
            total += int(message["params"].get("encodedDataLength", 0))
            count += 1
    page.events.clear()
    return total, count


def to_menu(page, url=None):
    """The page opened at `url`, or reloaded as a person does (no url), to the main menu."""
    page.evaluate("window.arboladaEarlierPage = true")
    started = time.monotonic()
    if url:
        page.navigate(url)
    else:
        page.send("Page.reload")
    page.wait_for("!window.arboladaEarlierPage && typeof Module !== 'undefined' && "
                  "Module.calledRun && "
                  "Module.ccall('arbolada_is_shown', 'number', ['string'], ['mainMenu'])", 120,
                  "the main menu")
    elapsed = time.monotonic() - started
    time.sleep(1.0)  # late loads (none expected) land in this visit's count
    page.evaluate("1")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", default=os.path.join(ROOT, "build", "web", "test-page"))
    parser.add_argument("--server", default=os.path.join(ROOT, "build", "release", "server", "app",
                                                         "arbolada-server"))
    parser.add_argument("--client", default=os.path.join(ROOT, "build", "release", "tools",
                                                         "arbolada_client", "arbolada-client"))
    parser.add_argument("--requests", type=int, default=200)
    args = parser.parse_args()

    service = cdp.ServicePage(args.server, args.page)
    browser = None
    try:
        browser = cdp.Browser(412, 915)
        page = browser.page()
        page.emulate_phone(412, 915, 2.625)
        page.send("Network.enable")
        cold = to_menu(page, service.url(""))
        cold_bytes, cold_count = bytes_loaded(page)
        warm = to_menu(page)
        warm_bytes, warm_count = bytes_loaded(page)
        later = to_menu(page, service.url(""))
        later_bytes, later_count = bytes_loaded(page)
        print("page cold:   %9d bytes in %2d loads, main menu after %.2f s"
              % (cold_bytes, cold_count, cold))
        print("page reload: %9d bytes in %2d loads, main menu after %.2f s"
              % (warm_bytes, warm_count, warm))
        print("page again:  %9d bytes in %2d loads, main menu after %.2f s (a later visit)"
              % (later_bytes, later_count, later))

        n = args.requests
        def page_per_op(at_next_frame):
            frame = (" await new Promise(done => requestAnimationFrame(done));"
                     if at_next_frame else "")
            return page.evaluate(
                "(async () => { const url = location.origin + %r; await fetch(url);"
                " const t = performance.now();"
                " for (let i = 0; i < %d; i++) { const r = await fetch(url, {cache: 'no-store'});"
                " await r.arrayBuffer();%s }"
                " return (performance.now() - t) / %d; })()" % (OPERATION, n, frame, n),
                await_promise=True)

        page_ms = page_per_op(False)
        page_frame_ms = page_per_op(True)
        base = "http://127.0.0.1:%d/VIVERERIDADIREDIVE/Services/" % service.port
        calls = max(10, n // 10)

        def per_call(arguments):
            times = []
            for _ in range(calls):
                started = time.monotonic()
                subprocess.run([args.client] + arguments, check=False,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                times.append((time.monotonic() - started) * 1000)
            return statistics.median(times)

        desktop_ms = per_call(["--url", base, "ObtenerRankingUsuarios"])
        start_ms = per_call(["--help"])
        print("ObtenerRankingUsuarios from the page (fetch, %d sequential): %.3f ms/op, "
              "%.3f ms/op taken at the next frame" % (n, page_ms, page_frame_ms))
        print("ObtenerRankingUsuarios from arbolada-client (%d calls, median): %.2f ms/call, "
              "%.2f ms without the program's start (--help: %.2f ms)"
              % (calls, desktop_ms, desktop_ms - start_ms, start_ms))
    finally:
        if browser:
            browser.close()
        service.close()


if __name__ == "__main__":
    main()
