#!/usr/bin/python3
"""Independent check of plotrend's HPGL output.

For each drawing (written here with ezdxf, plus the DXF twins of the shared samples when given),
plotrend converts it with the calling programs' page settings (all pens black), hp2xx renders the plot file as a bitmap,
and ezdxf's own geometry (its disassembler flattening every entity into vertices) is drawn into a
bitmap of the same box. Both pictures are cropped to their ink and scaled to a common box of
400 pixels width. Measure: the share of ink pixels of each picture that have ink of the other
within 2 pixels (recall and precision); both must reach the threshold. The aspect ratio of the ink
boxes must agree within 2 %.

usage: hpgl_check.py PLOTREND_BINARY WORKDIR [SAMPLE_DXF...]
"""
import math
import os
import subprocess
import sys

import ezdxf
from ezdxf import disassemble

# Left out of the samples: what carries text (ezdxf draws text only through fonts of its own),
# points, infinite lines (their extent is the drawing program's choice), solids kept as ACIS data.
SKIPPED = ("TEXT", "MTEXT", "ATTRIB", "ATTDEF", "POINT", "IMAGE", "WIPEOUT", "VIEWPORT", "DIMENSION",
           "ARC_DIMENSION", "ACAD_TABLE", "MULTILEADER", "TOLERANCE", "XLINE", "RAY", "REGION", "3DSOLID",
           "BODY", "MLINE", "LEADER")
BOX = 400          # width of the common box in pixels
TOLERANCE = 2      # pixels
THRESHOLD = 0.90   # share of ink that must coincide, both ways
ASPECT_TOLERANCE = 0.02


def make_drawings(folder):
    made = []
    doc = ezdxf.new("R2010")
    doc.units = 4
    msp = doc.modelspace()
    msp.add_line((0, 0), (120, 0))
    msp.add_line((120, 0), (120, 80))
    msp.add_circle((60, 40), 30, dxfattribs={"color": 1})
    msp.add_arc((20, 60), 15, 0, 200)
    msp.add_lwpolyline([(5, 5, 0, 0, 0.5), (40, 5), (40, 30, 0, 0, -1), (5, 30)], format="xyseb", close=True)
    path = os.path.join(folder, "shapes.dxf")
    doc.saveas(path)
    made.append(path)

    doc = ezdxf.new("R2010")
    doc.units = 4
    msp = doc.modelspace()
    msp.add_ellipse((0, 0), major_axis=(50, 10), ratio=0.4)
    msp.add_open_spline([(0, 0), (20, 40), (60, -20), (90, 30), (120, 0)])
    for i in range(12):
        a = i * math.pi / 6
        msp.add_line((150, 0), (150 + 40 * math.cos(a), 40 * math.sin(a)), dxfattribs={"color": i + 1})
    path = os.path.join(folder, "curves.dxf")
    doc.saveas(path)
    made.append(path)
    return made


def without_texts(dxf, folder):
    """The sample without the entities of SKIPPED, so that the comparison holds to the geometry
    both sides flatten."""
    doc = ezdxf.readfile(dxf)
    msp = doc.modelspace()
    for e in list(msp):
        if e.dxftype() in SKIPPED:
            msp.delete_entity(e)
        elif e.dxftype() == "INSERT":
            e.delete_all_attribs()
    path = os.path.join(folder, os.path.splitext(os.path.basename(dxf))[0] + "-geometry.dxf")
    doc.saveas(path)
    return path


def read_pbm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < (3 if data[:2] == b"P4" else 4):
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    kind = fields[0]
    assert kind in (b"P4", b"P5", b"P6"), "hp2xx wrote no binary bitmap"
    width, height = int(fields[1]), int(fields[2])
    at += 1
    ink = []
    if kind == b"P4":
        row_bytes = (width + 7) // 8
        for y in range(height):
            row = data[at + y * row_bytes: at + (y + 1) * row_bytes]
            for x in range(width):
                if row[x // 8] & (0x80 >> (x % 8)):
                    ink.append((x, height - 1 - y))  # y up, as in the drawing
        return ink
    channels = 3 if kind == b"P6" else 1
    for y in range(height):
        row = data[at + y * width * channels: at + (y + 1) * width * channels]
        for x in range(width):
            if min(row[x * channels: (x + 1) * channels]) < 128:
                ink.append((x, height - 1 - y))
    return ink


def reference_segments(dxf_path):
    doc = ezdxf.readfile(dxf_path)
    segments = []
    entities = [e for e in disassemble.recursive_decompose(doc.modelspace()) if e.dxftype() not in SKIPPED]
    for primitive in disassemble.to_primitives(entities, max_flattening_distance=0.01):
        points = [(v.x, v.y) for v in primitive.vertices()]
        segments.extend(zip(points, points[1:]))
    return segments


def rasterise_segments(segments, box, width, height):
    (x0, y0, x1, y1) = box
    sx = (width - 1) / max(x1 - x0, 1e-9)
    sy = (height - 1) / max(y1 - y0, 1e-9)
    grid = set()
    for (ax, ay), (bx, by) in segments:
        ax, ay, bx, by = (ax - x0) * sx, (ay - y0) * sy, (bx - x0) * sx, (by - y0) * sy
        steps = int(max(abs(bx - ax), abs(by - ay)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            grid.add((round(ax + (bx - ax) * t), round(ay + (by - ay) * t)))
    return grid


def scale_points(points, box, width, height):
    (x0, y0, x1, y1) = box
    sx = (width - 1) / max(x1 - x0, 1e-9)
    sy = (height - 1) / max(y1 - y0, 1e-9)
    return {(round((x - x0) * sx), round((y - y0) * sy)) for x, y in points}


def write_png(path, ours, theirs, width, height):
    """Both pictures in one: hp2xx's ink red, ezdxf's blue, both black."""
    import struct
    import zlib
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        rows.append(0)
        for x in range(width):
            a, b = (x, y) in ours, (x, y) in theirs
            rows.extend((0, 0, 0) if a and b else (255, 0, 0) if a else (0, 0, 255) if b else (255, 255, 255))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


def share_near(a, b):
    near = set()
    for x, y in b:
        for dx in range(-TOLERANCE, TOLERANCE + 1):
            for dy in range(-TOLERANCE, TOLERANCE + 1):
                near.add((x + dx, y + dy))
    return sum(1 for p in a if p in near) / max(len(a), 1)


def check(plotrend, work, dxf):
    name = os.path.splitext(os.path.basename(dxf))[0]
    # Both programs run in the work folder on short relative names: hp2xx aborts on long paths,
    # and the check must not depend on where the build folder lies.
    plt = name + ".plt"
    pbm = name + ".pbm"
    subprocess.run([os.path.abspath(plotrend), "convert", os.path.abspath(dxf), plt, "--auto-size", "--width", "100",
                    "--height", "100", "--colormode", "bilevel", "--background", "0,0,0"],
                   check=True, stderr=subprocess.DEVNULL, cwd=work)
    subprocess.run(["hp2xx", "-q", "-m", "pbm", "-d", "150", "-w", "300", "-h", "300", "-f", pbm, plt],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)
    ink = read_pbm(os.path.join(work, pbm))
    segments = reference_segments(dxf)
    if not ink or not segments:
        return name, False, "no ink (hp2xx %d pixels, ezdxf %d segments)" % (len(ink), len(segments))
    hx = [p[0] for p in ink]
    hy = [p[1] for p in ink]
    hbox = (min(hx), min(hy), max(hx), max(hy))
    rx = [c for s in segments for c in (s[0][0], s[1][0])]
    ry = [c for s in segments for c in (s[0][1], s[1][1])]
    rbox = (min(rx), min(ry), max(rx), max(ry))
    haspect = (hbox[3] - hbox[1] + 1) / (hbox[2] - hbox[0] + 1)
    raspect = (rbox[3] - rbox[1]) / max(rbox[2] - rbox[0], 1e-9)
    height = max(2, round(BOX * raspect))
    ours = scale_points(ink, hbox, BOX, height)
    theirs = rasterise_segments(segments, rbox, BOX, height)
    if os.environ.get("HPGL_CHECK_PICTURES"):
        write_png(os.path.join(work, name + "-compare.png"), ours, theirs, BOX, height)
    recall = share_near(theirs, ours)
    precision = share_near(ours, theirs)
    aspect_ok = abs(haspect - raspect) <= ASPECT_TOLERANCE * max(raspect, 1e-9) + 2.0 / BOX
    ok = recall >= THRESHOLD and precision >= THRESHOLD and aspect_ok
    return name, ok, "recall %.3f precision %.3f aspect %.4f/%.4f" % (recall, precision, haspect, raspect)


def main():
    plotrend, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    drawings = make_drawings(work) + [without_texts(dxf, work) for dxf in sys.argv[3:]]
    failed = 0
    for dxf in drawings:
        name, ok, detail = check(plotrend, work, dxf)
        print("%-24s %s %s" % (name, "ok  " if ok else "FAIL", detail))
        failed += 0 if ok else 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
