#!/usr/bin/env python3
"""Makes the game's fonts in assets/Fonts/ from Debian's font packages (a content tool: its
output is committed, so building never needs it). Rerun it whenever a dictionary, template
or label of the code gains a character; the content check (tests/game/font_coverage_test.cpp)
fails until then.

  tools/make_fonts.py            needs fonttools (pyftsubset), fonts-comfortaa and
                                 fonts-droid-fallback

- Comfortaa-Regular.ttf, Comfortaa-Bold.ttf: the Latin faces, copied as they are (the SIL
  Open Font License reserves the name "Comfortaa": a cut font could not keep it), with
  OFL.txt.
- DroidSansFallbackSubset.ttf: the CJK fallback (4 MB whole; Apache License 2.0, which lets
  it be cut), cut to every character the shipped texts use (dictionaries, templates and
  scenes, the code's string literals) plus Latin, CJK punctuation and full-width forms,
  with Apache-2.0.txt and NOTICE.
"""
import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "Fonts")
COMFORTAA = "/usr/share/fonts/truetype/comfortaa"
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"

# Kept whatever the texts use: printable ASCII, Latin-1, Latin Extended-A, general
# punctuation, currency signs, arrows, CJK punctuation and full-width forms.
CJK_RANGES = ("U+0020-007E,U+00A0-017F,U+2000-206F,U+20A0-20BF,U+2122,U+2190-2193,"
              "U+3000-303F,U+FF00-FFEF")
NOTICE = """DroidSansFallbackSubset.ttf is cut from DroidSansFallbackFull.ttf
(Debian package fonts-droid-fallback) by tools/make_fonts.py: it keeps only the characters
ParkPilot's texts use. Copyright (C) 2006-2010 Google Corp. Licensed under the Apache
License, Version 2.0 (Apache-2.0.txt).
"""


def shipped_text():
    """Every character of every string in the shipped JSON files and the code's literals."""
    chars = set()

    def walk(j):
        if isinstance(j, str):
            chars.update(j)
        elif isinstance(j, dict):
            for k, v in j.items():
                walk(k)
                walk(v)
        elif isinstance(j, list):
            for v in j:
                walk(v)

    for f in glob.glob(os.path.join(ROOT, "assets", "**", "*.json"), recursive=True):
        with open(f, encoding="utf-8") as fh:
            walk(json.load(fh))
    literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
    for pattern in ("*.cpp", "*.h"):
        for f in glob.glob(os.path.join(ROOT, "src", "**", pattern), recursive=True):
            with open(f, encoding="utf-8") as fh:
                for m in literal.finditer(fh.read()):
                    chars.update(m.group(1))
    return "".join(sorted(c for c in chars if c >= " "))


def subset(source, target, unicodes, text_file):
    subprocess.run(["pyftsubset", source, "--output-file=" + target, "--unicodes=" + unicodes,
                    "--text-file=" + text_file, "--layout-features=*", "--name-IDs=*",
                    "--name-languages=*", "--notdef-outline"], check=True)
    print(f"{os.path.relpath(target, ROOT)}: {os.path.getsize(target)} bytes")


def main():
    for f in (DROID, COMFORTAA + "/Comfortaa-Regular.ttf"):
        if not os.path.exists(f):
            sys.exit(f"missing {f}: apt-get install fonts-comfortaa fonts-droid-fallback")
    os.makedirs(OUT, exist_ok=True)
    for face in ("Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf"):
        shutil.copyfile(os.path.join(COMFORTAA, face), os.path.join(OUT, face))
    with gzip.open("/usr/share/doc/fonts-comfortaa/OFL.txt.gz", "rb") as src, \
            open(os.path.join(OUT, "OFL.txt"), "wb") as dst:
        shutil.copyfileobj(src, dst)
    shutil.copyfile("/usr/share/common-licenses/Apache-2.0", os.path.join(OUT, "Apache-2.0.txt"))
    with open(os.path.join(OUT, "NOTICE"), "w", encoding="utf-8") as f:
        f.write(NOTICE)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as t:
        t.write(shipped_text())
    try:
        subset(DROID, os.path.join(OUT, "DroidSansFallbackSubset.ttf"), CJK_RANGES, t.name)
    finally:
        os.unlink(t.name)


if __name__ == "__main__":
    main()
