#!/usr/bin/python3
"""Independent check of the colours of block references in plotrend's HPGL output.

A drawing written here with ezdxf holds blocks whose lines lie on layer 0 or on layers of their
own, with colours by layer, by block and of their own, referenced directly and through another
block, on layers that are on, switched off and not plotted. ezdxf's drawing add-on (its own rules
for block references, layer 0 and ByBlock, as a plot in its export mode) draws it into a recording
back end; plotrend converts it into HPGL with RGB pens. Both sets of lines are put into the box of
the drawing's frame, matched by their end points, and must agree line for line: the same lines
drawn, each in the same colour.

usage: block_colours_check.py PLOTREND_BINARY WORKDIR
"""
import os
import re
import subprocess
import sys

import ezdxf
from ezdxf.addons.drawing.backend import Backend
from ezdxf.addons.drawing.frontend import Frontend
from ezdxf.addons.drawing.properties import RenderContext

TOLERANCE = 0.004  # of the frame's size


def make_drawing(path):
    doc = ezdxf.new("R2010")
    doc.layers.add("RED", color=1)
    doc.layers.add("GREEN", color=3)
    doc.layers.add("SWITCHED_OFF", color=5).off()
    doc.layers.add("NOT_PLOTTED", color=6).dxf.plot = 0
    inner = doc.blocks.new("INNER")
    inner.add_line((0, 0), (10, 0), dxfattribs={"layer": "0", "color": 256})
    inner.add_line((0, 2), (10, 2), dxfattribs={"layer": "0", "color": 0})
    inner.add_line((0, 4), (10, 4), dxfattribs={"layer": "GREEN", "color": 5})
    inner.add_line((0, 6), (10, 6), dxfattribs={"layer": "GREEN", "color": 256})
    inner.add_line((0, 8), (10, 8), dxfattribs={"layer": "GREEN", "color": 0})
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("INNER", (0, 0), dxfattribs={"layer": "0", "color": 0})
    outer.add_line((0, 10), (10, 10), dxfattribs={"layer": "0", "color": 0})
    outer.add_line((0, 12), (10, 12), dxfattribs={"layer": "RED", "color": 0})
    msp = doc.modelspace()
    references = [("OUTER", "RED", 2), ("INNER", "RED", 256), ("INNER", "GREEN", 6), ("OUTER", "0", 256),
                  ("INNER", "SWITCHED_OFF", 4), ("INNER", "NOT_PLOTTED", 1)]
    for i, (block, layer, color) in enumerate(references):
        msp.add_blockref(block, (20 * i, 0), dxfattribs={"layer": layer, "color": color})
    # a frame, so that both renderings share one box
    msp.add_lwpolyline([(-5, -5), (20 * len(references), -5), (20 * len(references), 20), (-5, 20)], close=True,
                       dxfattribs={"layer": "GREEN", "color": 256})
    doc.saveas(path)


class Recorder(Backend):
    """Keeps every straight line ezdxf draws, with its colour."""

    def __init__(self):
        super().__init__()
        self.lines = []

    def draw_line(self, start, end, properties):
        self.lines.append(((start.x, start.y), (end.x, end.y), properties.color[:7].lower()))

    def draw_path(self, path, properties):
        points = list(path.flattening(0.01))
        for a, b in zip(points, points[1:]):
            self.draw_line(a, b, properties)

    def draw_point(self, pos, properties):
        pass

    def draw_filled_polygon(self, points, properties):
        pass

    def draw_text(self, text, transform, properties, cap_height):
        pass

    def get_font_measurements(self, cap_height, font=None):
        return None

    def get_text_line_width(self, text, cap_height, font=None):
        return 0.0

    def set_background(self, color):
        pass

    def clear(self):
        pass

    def finalize(self):
        pass


def ezdxf_lines(path):
    doc = ezdxf.readfile(path)
    backend = Recorder()
    Frontend(RenderContext(doc, export_mode=True), backend).draw_layout(doc.modelspace(), finalize=True)
    return backend.lines


def hpgl_lines(path):
    with open(path, "rb") as f:
        text = f.read().decode("ascii", "replace")
    lines, colour, at = [], "#000000", None
    for command, args in re.findall(r"([A-Z]{2})([^A-Z]*)", text):
        numbers = [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", args)]
        if command == "PC" and len(numbers) >= 4:
            colour = "#%02x%02x%02x" % tuple(int(n) for n in numbers[1:4])
        elif command == "PA" and len(numbers) >= 2:
            at = (numbers[-2], numbers[-1])
        elif command == "PD" and at is not None:
            for x, y in zip(numbers[0::2], numbers[1::2]):
                lines.append((at, (x, y), colour))
                at = (x, y)
    return lines


def normalised(lines):
    xs = [c for a, b, _ in lines for c in (a[0], b[0])]
    ys = [c for a, b, _ in lines for c in (a[1], b[1])]
    x0, y0 = min(xs), min(ys)
    size = max(max(xs) - x0, max(ys) - y0, 1e-9)

    def at(p):
        return (round((p[0] - x0) / size / TOLERANCE), round((p[1] - y0) / size / TOLERANCE))
    found = {}
    for a, b, colour in lines:
        key = tuple(sorted((at(a), at(b))))
        if key[0] != key[1]:
            # colour 7 is the foreground: white for ezdxf, black on plotrend's white page
            found[key] = "foreground" if colour in ("#ffffff", "#000000") else colour
    return found


def main():
    plotrend, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    # short relative names in the work folder, whatever its path
    make_drawing(os.path.join(work, "blocks.dxf"))
    subprocess.run([os.path.abspath(plotrend), "convert", "blocks.dxf", "blocks.plt", "--width", "400", "--height",
                    "200", "--colormode", "rgb", "--background", "255,255,255"], check=True, cwd=work)
    theirs = normalised(ezdxf_lines(os.path.join(work, "blocks.dxf")))
    ours = normalised(hpgl_lines(os.path.join(work, "blocks.plt")))
    failed = 0
    for key in sorted(set(theirs) | set(ours)):
        a, b = theirs.get(key), ours.get(key)
        if a != b:
            failed += 1
            print("line %s: ezdxf %s, plotrend %s" % (key, a or "not drawn", b or "not drawn"))
    print("%d lines of ezdxf, %d of plotrend, %d differ" % (len(theirs), len(ours), failed))
    return 1 if failed or not theirs else 0


if __name__ == "__main__":
    sys.exit(main())
