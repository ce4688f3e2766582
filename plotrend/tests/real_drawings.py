#!/usr/bin/python3
"""Opens and converts a collection of drawings written by other programs with the plotrend tool.

For every .dxf and .dwg file under the folders given (or the files given), `plotrend info` must
list it and `plotrend convert` must write an HPGL file that draws something (at least one pen-down
stroke). Prints one line per failure with its reason, the warnings seen, and the counts:
how many were found, opened, converted, and drew ink. The exit status is 1 when fewer than
--expect-open or --expect-convert (shares between 0 and 1) of the files open or convert.

usage: real_drawings.py PLOTREND_BINARY [--expect-open F] [--expect-convert F] PATH...
"""
import collections
import os
import subprocess
import sys
import tempfile


def drawings(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, _, files in os.walk(path):
                for name in sorted(files):
                    if name.lower().endswith((".dxf", ".dwg")):
                        yield os.path.join(root, name)
        elif os.path.isfile(path):
            yield path


def reason(text):
    """The tool's message that says why, not the closing "error 0: FILE" line."""
    lines = [line for line in text.splitlines() if line.strip()]
    for line in lines:
        if "error 0:" not in line:
            return line
    return lines[-1] if lines else ""


def main(argv):
    plotrend = os.path.abspath(argv[0])
    expect_open = expect_convert = 0.0
    paths = []
    args = iter(argv[1:])
    for arg in args:
        if arg == "--expect-open":
            expect_open = float(next(args))
        elif arg == "--expect-convert":
            expect_convert = float(next(args))
        else:
            paths.append(arg)
    found = opened = converted = inked = 0
    warnings = collections.Counter()
    with tempfile.TemporaryDirectory() as work:
        for path in drawings(paths):
            found += 1
            info = subprocess.run([plotrend, "info", path], capture_output=True, text=True, errors="replace",
                                  timeout=120)
            for line in info.stderr.splitlines():
                if line.strip():
                    warnings[line.split(":")[0][:60]] += 1
            if info.returncode != 0:
                print("OPEN FAILED  %s: %s" % (path, reason(info.stderr)))
                continue
            opened += 1
            # a short relative output name: the tool's output paths are limited in length
            convert = subprocess.run([plotrend, "convert", os.path.abspath(path), "out.plt", "--width", "297", "--height", "210",
                                      "--units", "mm"], capture_output=True, text=True, errors="replace",
                                     cwd=work, timeout=300)
            if convert.returncode != 0:
                print("CONVERT FAILED  %s: %s" % (path, reason(convert.stderr)))
                continue
            converted += 1
            with open(os.path.join(work, "out.plt"), "rb") as f:
                plot = f.read()
            if b"PD" in plot:
                inked += 1
            else:
                print("EMPTY  %s" % path)
    for kind, count in warnings.most_common(12):
        print("warning %5d× %s" % (count, kind))
    print("found %d, opened %d, converted %d, with ink %d" % (found, opened, converted, inked))
    if found == 0:
        print("no drawings found")
        return 1
    if opened < expect_open * found or converted < expect_convert * found:
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
