#!/usr/bin/python3
"""Makes the game's page from the linked module, as a server gives it out (the web build runs
this after every link of the module):

    game/app/web/publish.py MODULE_DIR PAGE_SOURCE_DIR OUT_DIR --font FONT... [--icon PAM...]

MODULE_DIR holds the linker's arbolada.js and arbolada.wasm; PAGE_SOURCE_DIR the page's
index.html and arbolada.css, and dialog_done.html and .js (where the social network's dialogs
come back to); each FONT is a font file the game opens at that same path, or PATH=FILE for a
font the game opens at PATH whose bytes are FILE; each PAM is the game's icon at one size
(arbolada-app-icon), which becomes a PNG file, named in the page and in the web manifest
(manifest.webmanifest, written from the page's own manifest.json). OUT_DIR gets each of
those under a content-hashed name (arbolada.HASH.wasm, arbolada.DejaVuSans.HASH.data, ...: a new
build is a new name, so a server may let browsers keep them for good), the script told the names
and sizes of the module and the fonts it downloads (page.js), index.html pointing at
the script and the style sheet, dialog_done.html (the address the dialogs are given, so its
name stays) pointing at its script and the style sheet, and NAME.gz beside every file worth
compressing (gzip -9, no time stamp), which arbolada-server --web sends to browsers that accept
gzip, and sw.js, the page's service worker, told the build's files and a version of its own
(it keeps them for the game to start without the network). Files of an earlier build in
OUT_DIR go.
"""

import argparse
import gzip
import hashlib
import json
import os
import re
import struct
import sys
import zlib

# Below this a compressed copy saves too little to be worth a file.
GZIP_FROM = 1024
# Formats that are compressed already.
PACKED = (".png",)


def png_from_pam(data, where):
    """A PNG file (8-bit RGBA) of a PAM image of depth 4 (netpbm's RGB_ALPHA)."""
    end = data.find(b"ENDHDR\n")
    if not data.startswith(b"P7\n") or end < 0:
        sys.exit("publish.py: %s is not a PAM image" % where)
    fields = dict(line.split(" ", 1) for line in data[3:end].decode("ascii").splitlines() if line)
    width, height = int(fields["WIDTH"]), int(fields["HEIGHT"])
    pixels = data[end + len(b"ENDHDR\n"):]
    if fields.get("DEPTH") != "4" or fields.get("MAXVAL") != "255" or \
            len(pixels) != width * height * 4:
        sys.exit("publish.py: %s is not an 8-bit RGBA image of its size" % where)
    rows = b"".join(b"\0" + pixels[y * width * 4:(y + 1) * width * 4] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + \
            struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")), width


def hashed(name, data):
    stem, ext = name.rsplit(".", 1)
    return "%s.%s.%s" % (stem, hashlib.sha256(data).hexdigest()[:16], ext)


def replace_once(text, old, new, where):
    if text.count(old) != 1:
        sys.exit("publish.py: %s holds %r %d times, not once (has emscripten's output changed?)"
                 % (where, old, text.count(old)))
    return text.replace(old, new)


def write(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("module_dir")
    parser.add_argument("source_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--font", action="append", default=[], required=True)
    parser.add_argument("--icon", action="append", default=[])
    args = parser.parse_args()
    module_dir, source_dir, out_dir, fonts = args.module_dir, args.source_dir, args.out_dir, args.font

    def read(folder, name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    contents = {"arbolada.wasm": read(module_dir, "arbolada.wasm"),
                "arbolada.css": read(source_dir, "arbolada.css"),
                "dialog_done.js": read(source_dir, "dialog_done.js")}
    font_names = {}
    for font in fonts:
        path, _, source = font.partition("=")
        source = source or path
        original = "arbolada.%s.data" % os.path.splitext(os.path.basename(path))[0]
        contents[original] = read(os.path.dirname(source), os.path.basename(source))
        font_names[path] = original
    icon_sizes = {}
    for icon in args.icon:
        png, size = png_from_pam(read(os.path.dirname(icon), os.path.basename(icon)), icon)
        original = "arbolada.icono-%d.png" % size
        contents[original] = png
        icon_sizes[original] = size
    if not icon_sizes:
        sys.exit("publish.py: the page needs its icons (--icon)")
    names = {original: hashed(original, content) for original, content in contents.items()}
    files = {names[original]: content for original, content in contents.items()}
    icons = sorted(icon_sizes, key=icon_sizes.get)

    # The web manifest (a stable name: an installed page looks at it again) with the icons.
    manifest = json.loads(read(source_dir, "manifest.json").decode("utf-8"))
    manifest["icons"] = [{"src": names[icon], "sizes": "%dx%d" % (icon_sizes[icon], icon_sizes[icon]),
                          "type": "image/png", "purpose": purpose}
                         for purpose in ("any", "maskable") for icon in icons]
    manifest_text = json.dumps(manifest, ensure_ascii=False, indent=1) + "\n"

    # What the page downloads itself (page.js): the module and the fonts, with their sizes for
    # the progress bar.
    downloads = {"wasm": [names["arbolada.wasm"], len(contents["arbolada.wasm"])],
                 "fonts": [[path, names[original], len(contents[original])]
                           for path, original in font_names.items()]}
    script = read(module_dir, "arbolada.js").decode("utf-8")
    script = replace_once(script, 'wasmBinaryFile="arbolada.wasm"',
                          'wasmBinaryFile="%s"' % names["arbolada.wasm"], "arbolada.js")
    script = replace_once(script, '"@ARBOLADA_DOWNLOADS@"',
                          json.dumps(downloads, separators=(",", ":")), "arbolada.js")
    script = script.encode("utf-8")
    script_name = hashed("arbolada.js", script)
    files[script_name] = script

    page = read(source_dir, "index.html").decode("utf-8")
    page = replace_once(page, 'href="arbolada.css"', 'href="%s"' % names["arbolada.css"],
                        "index.html")
    page = replace_once(page, 'src="arbolada.js"', 'src="%s"' % script_name, "index.html")
    # the browser's tab and a home screen's shortcut: the smallest icon of 180 px or more
    shortcut = next((i for i in icons if icon_sizes[i] >= 180), icons[-1])
    page = replace_once(page, 'href="icono.png"', 'href="%s"' % names[shortcut], "index.html")
    page = replace_once(page, 'href="icono-tactil.png"', 'href="%s"' % names[shortcut],
                        "index.html")

    # The service worker: the page and the files it needs, under a version that changes with
    # any of them (a new build is a new worker, which replaces the old one's files).
    kept = ["index.html", script_name, names["arbolada.wasm"], names["arbolada.css"]] + \
        [names[original] for original in font_names.values()]
    version = hashlib.sha256(page.encode("utf-8") + "\n".join(kept).encode("utf-8")).hexdigest()
    worker = read(source_dir, "sw.js").decode("utf-8")
    worker = replace_once(worker, '"@ARBOLADA_BUILD@"', json.dumps(
        {"version": version[:16], "files": kept}, separators=(",", ":")), "sw.js")

    done = read(source_dir, "dialog_done.html").decode("utf-8")
    done = replace_once(done, 'href="arbolada.css"', 'href="%s"' % names["arbolada.css"],
                        "dialog_done.html")
    done = replace_once(done, 'src="dialog_done.js"', 'src="%s"' % names["dialog_done.js"],
                        "dialog_done.html")

    os.makedirs(out_dir, exist_ok=True)
    keep = set(files) | {"index.html", "dialog_done.html", "sw.js", "manifest.webmanifest"}
    for name, content in files.items():
        if len(content) >= GZIP_FROM and not name.endswith(PACKED):
            keep.add(name + ".gz")
    earlier = re.compile(
        r"(arbolada|dialog_done)(\.[A-Za-z][A-Za-z0-9-]*)?(\.[0-9a-f]{16})?\.(js|wasm|data|css|png)(\.gz)?$")
    for name in os.listdir(out_dir):
        if earlier.match(name) and name not in keep:
            os.remove(os.path.join(out_dir, name))
    for name, content in files.items():
        path = os.path.join(out_dir, name)
        if not os.path.exists(path):
            write(path, content)
        if len(content) >= GZIP_FROM and not name.endswith(PACKED) and \
                not os.path.exists(path + ".gz"):
            write(path + ".gz", gzip.compress(content, 9, mtime=0))
    # The pages last: they name only files already in place.
    write(os.path.join(out_dir, "manifest.webmanifest"), manifest_text.encode("utf-8"))
    write(os.path.join(out_dir, "sw.js"), worker.encode("utf-8"))
    write(os.path.join(out_dir, "dialog_done.html"), done.encode("utf-8"))
    write(os.path.join(out_dir, "index.html"), page.encode("utf-8"))


if __name__ == "__main__":
    main()
