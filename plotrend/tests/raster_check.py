#!/usr/bin/python3
"""Independent checks of plotrend's raster output (TIFF, JPEG, PNG, BMP).

readers: every file `plotrend convert` writes is opened by readers that are not ours: tiffinfo
(libtiff's own tool) for compression, photometric interpretation, bits, resolution and the four
text tags; Pillow for size, mode, resolution, palette and pixels; exiftool for the tags of JPEG
and PNG. The option corrections are checked on the way: each edge case gives exactly one
warning 200 and the file the corrected options describe.

compare: our PNG of a drawing against ezdxf's own rendering of it (its drawing add-on with
matplotlib) at the same size in pixels. Both pictures are cropped to their ink and ezdxf's is
scaled onto ours; measure: the share of ink pixels of each picture that have ink of the other
within 2 pixels (recall and precision), both at least THRESHOLD.

usage: raster_check.py readers PLOTREND_BINARY WORKDIR
       raster_check.py compare PLOTREND_BINARY WORKDIR [SAMPLE_DXF...]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hpgl_check  # noqa: E402  (the shared drawings, the text-free samples, the measure)

THRESHOLD = 0.90
WIDTH, HEIGHT = 600, 450


def convert(plotrend, dxf, out, *options):
    result = subprocess.run([plotrend, "convert", dxf, out, *options], stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise AssertionError("plotrend convert %s failed: %s" % (out, result.stderr))
    return re.findall(r"warning 200: (.*)", result.stderr)


def tiffinfo(path):
    text = subprocess.run(["tiffinfo", path], capture_output=True, text=True, check=True).stdout
    fields = {}
    for line in text.splitlines():
        if ":" in line:
            key, value = line.strip().split(":", 1)
            fields[key.strip()] = value.strip()
    return fields


def exiftool(path):
    text = subprocess.run(["exiftool", "-s", "-a", path], capture_output=True, text=True, check=True).stdout
    return dict((k.strip(), v.strip()) for k, v in (line.split(":", 1) for line in text.splitlines() if ":" in line))


def readers(plotrend, work):
    from PIL import Image
    sample = hpgl_check.make_drawings(work)[0]  # lines, arcs, a red circle, a wide polyline
    failures = []

    def expect(what, got, wanted):
        if got != wanted:
            failures.append("%s: %r, expected %r" % (what, got, wanted))

    size = ["--width", str(WIDTH), "--height", str(HEIGHT), "--dpi", "200"]
    tags = ["--title", "Typenschild 4711", "--artist", "Werkstatt", "--copyright", "(c) Ferolin",
            "--description", "Platte links"]

    # TIFF: (options, warnings, compression, photometric, bits per sample, samples per pixel)
    tiff_cases = [
        (["--compression", "none"], 0, "None", "RGB color", "8", "3"),
        (["--compression", "lzw"], 1, "None", "RGB color", "8", "3"),
        (["--compression", "g4"], 1, "CCITT Group 4", "min-is-white", "1", "1"),
        (["--compression", "g3", "--colormode", "bilevel"], 0, "CCITT Group 3", "min-is-white", "1", "1"),
        (["--compression", "rle", "--colormode", "bilevel", "--background", "0,0,0"], 0, "CCITT RLE",
         "min-is-black", "1", "1"),
        (["--compression", "jpeg", "--colormode", "grey", "--depth", "8"], 1, "JPEG", "YCbCr", "8", "3"),
        (["--compression", "packbits", "--colormode", "grey"], 1, "PackBits", "RGB color", "8", "3"),
        (["--compression", "none", "--colormode", "grey", "--depth", "8"], 0, "None", "min-is-black", "8", "1"),
        (["--compression", "none", "--depth", "8"], 0, "None", "palette color (RGB from colormap)", "8", "1"),
        (["--compression", "none", "--depth", "32"], 0, "None", "RGB color", "8", "4"),
    ]
    for i, (options, warnings, compression, photometric, bits, samples) in enumerate(tiff_cases):
        out = os.path.join(work, "case%d.tif" % i)
        got = convert(plotrend, sample, out, *size, *tags, *options)
        name = "TIFF " + " ".join(options)
        expect(name + " warnings", len(got), warnings)
        info = tiffinfo(out)
        expect(name + " compression", info.get("Compression Scheme"), compression)
        expect(name + " photometric", info.get("Photometric Interpretation"), photometric)
        expect(name + " bits", info.get("Bits/Sample"), bits)
        expect(name + " samples", info.get("Samples/Pixel"), samples)
        expect(name + " resolution", info.get("Resolution"), "200, 200 pixels/inch")
        for key, value in (("DocumentName", "Typenschild 4711"), ("Artist", "Werkstatt"),
                           ("Copyright", "(c) Ferolin"), ("ImageDescription", "Platte links")):
            expect(name + " " + key, info.get(key), value)
        with Image.open(out) as image:
            image.load()
            expect(name + " size", image.size, (WIDTH, HEIGHT))

    # JPEG: the tags in its own Exif block, none at all without tags
    out = os.path.join(work, "tags.jpg")
    expect("JPEG grey warnings", len(convert(plotrend, sample, out, *size, *tags, "--colormode", "grey")), 1)
    fields = exiftool(out)
    for key, value in (("DocumentName", "Typenschild 4711"), ("Artist", "Werkstatt"), ("Copyright", "(c) Ferolin"),
                       ("ImageDescription", "Platte links"), ("XResolution", "200"), ("ImageWidth", str(WIDTH))):
        expect("JPEG exiftool " + key, fields.get(key), value)
    # exiftool's check of the Exif block; the title's tag 800 is the only one it does not know
    text = subprocess.run(["exiftool", "-validate", "-warning", "-a", "-s", out], capture_output=True, text=True,
                          check=True).stdout
    warnings = [line for line in text.splitlines() if line.startswith("Warning") and "0x0320" not in line]
    expect("JPEG Exif validation", warnings, [])
    with Image.open(out) as image:
        image.load()
        expect("JPEG mode", image.mode, "RGB")
        expect("JPEG title (800)", image.getexif().get(800), "Typenschild 4711")
    out = os.path.join(work, "plain.jpg")
    convert(plotrend, sample, out, *size, "--quality", "90")
    expect("JPEG without tags has no Exif", "ExifByteOrder" in exiftool(out), False)

    # PNG: text chunks, pHYs, the forms of the colour modes and depths, transparency
    png_cases = [  # (options, Pillow mode, transparency)
        ([], "RGB", None),
        (["--depth", "32", "--transparent"], "RGBA", None),
        (["--transparent"], "RGB", (255, 255, 255)),
        (["--depth", "8"], "P", None),
        (["--depth", "4", "--transparent"], "P", 0),
        (["--colormode", "grey", "--depth", "4"], "L", None),
        (["--colormode", "bilevel", "--background", "100,100,100"], "P", None),
    ]
    for i, (options, mode, transparency) in enumerate(png_cases):
        out = os.path.join(work, "case%d.png" % i)
        name = "PNG " + " ".join(options)
        expect(name + " warnings", len(convert(plotrend, sample, out, *size, *tags, *options)), 0)
        with Image.open(out) as image:
            image.load()
            expect(name + " mode", image.mode, mode)
            expect(name + " size", image.size, (WIDTH, HEIGHT))
            expect(name + " dpi", tuple(round(d) for d in image.info.get("dpi", (0, 0))), (200, 200))
            expect(name + " Title", image.info.get("Title"), "Typenschild 4711")
            if transparency is not None:
                expect(name + " transparency", image.info.get("transparency"), transparency)
            if mode == "RGBA":
                expect(name + " paper transparent", image.getpixel((0, 0))[3], 0)
            if "bilevel" in options:
                # a dark background: black paper, white ink
                rgb = image.convert("RGB")
                colours = {c for _, c in rgb.getcolors()}
                expect(name + " colours", colours, {(0, 0, 0), (255, 255, 255)})
                expect(name + " paper", rgb.getpixel((0, 0)), (0, 0, 0))
    fields = exiftool(os.path.join(work, "case0.png"))
    for key, value in (("Title", "Typenschild 4711"), ("Author", "Werkstatt"), ("Copyright", "(c) Ferolin"),
                       ("Description", "Platte links")):
        expect("PNG exiftool " + key, fields.get(key), value)

    # BMP: bottom-up rows, palettes below 24 bits, pixels per metre
    for depth, mode in (("1", "1"), ("4", "P"), ("8", "P"), ("24", "RGB"), ("32", "RGB")):
        out = os.path.join(work, "depth%s.bmp" % depth)
        convert(plotrend, sample, out, *size, "--depth", depth)
        with Image.open(out) as image:
            image.load()
            name = "BMP depth " + depth
            expect(name + " size", image.size, (WIDTH, HEIGHT))
            expect(name + " dpi", tuple(round(d) for d in image.info.get("dpi", (0, 0))), (200, 200))
            # Pillow reads 1-bit bitmaps with a black-and-white palette as P or 1
            expect(name + " mode", image.mode if image.mode != "P" or depth != "1" else "1", mode)
            # the top left corner is paper, and the picture is not upside down: the same as the PNG's
            with Image.open(os.path.join(work, "case0.png")) as reference:
                if depth in ("24", "32"):
                    expect(name + " same pixels as the PNG", image.convert("RGB").tobytes() == reference.tobytes(), True)
    # a solid hatch with a hole: the hole stays paper (the rings fill by the even-odd rule)
    import ezdxf
    doc = ezdxf.new("R2010")
    hatch = doc.modelspace().add_hatch(color=5)
    hatch.paths.add_polyline_path([(0, 0), (100, 0), (100, 100), (0, 100)], is_closed=True)
    hatch.paths.add_polyline_path([(30, 30), (70, 30), (70, 70), (30, 70)], is_closed=True)
    doc.saveas(os.path.join(work, "hole.dxf"))
    out = os.path.join(work, "hole.png")
    convert(plotrend, os.path.join(work, "hole.dxf"), out, "--width", "200", "--height", "200")
    with Image.open(out) as image:
        expect("hatch ring", image.getpixel((30, 100)), (0, 0, 255))
        expect("hatch hole", image.getpixel((100, 100)), (255, 255, 255))

    # no temporary file is left beside the outputs
    leftovers = [f for f in os.listdir(work) if f.startswith(".")]
    expect("temporary files left", leftovers, [])
    for failure in failures:
        print("FAIL", failure)
    print("readers: %d failures" % len(failures))
    return 1 if failures else 0


def ezdxf_picture(dxf, png):
    """ezdxf's drawing add-on renders the model space at WIDTH × HEIGHT pixels, thinnest lines."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import ezdxf
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.config import Configuration
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    doc = ezdxf.readfile(dxf)
    figure = plt.figure(figsize=(WIDTH / 100, HEIGHT / 100), dpi=100)
    axes = figure.add_axes([0, 0, 1, 1])
    axes.set_axis_off()
    config = Configuration.defaults().with_changes(lineweight_scaling=0)
    context = RenderContext(doc)
    context.set_current_layout(doc.modelspace())
    paper = LayoutProperties.from_layout(doc.modelspace())
    paper.set_colors("#ffffff", "#000000")  # paper white, ink black
    context.current_layout_properties = paper
    backend = MatplotlibBackend(axes, adjust_figure=False)
    # texts are left out as in the drawings we convert: ezdxf draws them with fonts of its own
    Frontend(context, backend, config=config).draw_layout(
        doc.modelspace(), finalize=True, layout_properties=paper,
        filter_func=lambda entity: entity.dxftype() not in hpgl_check.SKIPPED)
    axes.set_aspect("equal", adjustable="datalim")
    figure.savefig(png, dpi=100, facecolor="white")
    plt.close(figure)


def ink_of(path):
    from PIL import Image
    """Pixels clearly away from the white paper, whatever their colour."""
    with Image.open(path) as image:
        rgb = image.convert("RGB")
        width, height = rgb.size
        data = rgb.tobytes()
    return [(i // 3 % width, i // 3 // width) for i in range(0, len(data), 3) if min(data[i:i + 3]) < 160]


def crop(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def compare(plotrend, work, samples):
    drawings = hpgl_check.make_drawings(work) + [hpgl_check.without_texts(dxf, work) for dxf in samples]
    failed = 0
    for dxf in drawings:
        name = os.path.splitext(os.path.basename(dxf))[0]
        ours_png = os.path.join(work, name + ".png")
        theirs_png = os.path.join(work, name + "-ezdxf.png")
        convert(plotrend, dxf, ours_png, "--width", str(WIDTH), "--height", str(HEIGHT), "--colormode", "bilevel")
        ezdxf_picture(dxf, theirs_png)
        ours, theirs = ink_of(ours_png), ink_of(theirs_png)
        if not ours or not theirs:
            print("%-24s FAIL no ink (ours %d, ezdxf %d pixels)" % (name, len(ours), len(theirs)))
            failed += 1
            continue
        box_ours, box_theirs = crop(ours), crop(theirs)
        # ezdxf's ink scaled onto ours: both pictures show the drawing at its own zoom
        sx = (box_ours[2] - box_ours[0]) / max(box_theirs[2] - box_theirs[0], 1)
        sy = (box_ours[3] - box_ours[1]) / max(box_theirs[3] - box_theirs[1], 1)
        mapped = {(round(box_ours[0] + (x - box_theirs[0]) * sx), round(box_ours[1] + (y - box_theirs[1]) * sy))
                  for x, y in theirs}
        ours_set = set(ours)
        recall = hpgl_check.share_near(mapped, ours_set)
        precision = hpgl_check.share_near(ours_set, mapped)
        scale = abs(sx - sy) / max(sx, sy)
        ok = recall >= THRESHOLD and precision >= THRESHOLD and scale < 0.03
        print("%-24s %s recall %.3f precision %.3f scale %.3f/%.3f" % (name, "ok  " if ok else "FAIL", recall,
                                                                       precision, sx, sy))
        failed += 0 if ok else 1
    return 1 if failed else 0


def main():
    command, plotrend, work = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(work, exist_ok=True)
    if command == "readers":
        return readers(plotrend, work)
    return compare(plotrend, work, sys.argv[4:])


if __name__ == "__main__":
    sys.exit(main())
