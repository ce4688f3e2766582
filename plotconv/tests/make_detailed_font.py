#!/usr/bin/python3
"""Writes a small TrueType font whose outlines are far more detailed than any real glyph, for the
font generator's bounds: "H" is a plain bar (capital height 700), "A" one contour of 30000 straight
points (a zigzag star), "B" one contour of 600 quadratic curves, "C" has no outline at all.

    make_detailed_font.py OUT.ttf
"""
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def bar():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((550, 700))
    pen.lineTo((550, 0))
    pen.closePath()
    return pen.glyph()


def polygon(points):
    pen = TTGlyphPen(None)
    for i in range(points):
        a = 2 * math.pi * i / points
        r = 340 if i % 2 else 150  # a zigzag, so that no two points coincide
        p = (round(300 + r * math.cos(a)), round(350 + r * math.sin(a)))
        pen.moveTo(p) if i == 0 else pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def curves(count):
    pen = TTGlyphPen(None)
    pen.moveTo((300, 10))
    for i in range(count):
        a0 = 2 * math.pi * i / count
        a1 = 2 * math.pi * (i + 0.5) / count
        a2 = 2 * math.pi * (i + 1) / count
        r_off = 340 if i % 2 else 200
        control = (round(300 + r_off * math.sin(a1)), round(350 - r_off * math.cos(a1)))
        end = (round(300 + 340 * math.sin(a2)), round(350 - 340 * math.cos(a2)))
        if i == count - 1:
            end = (300, 10)
        pen.qCurveTo(control, end)
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


order = [".notdef", "space", "H", "A", "B", "C"]
builder = FontBuilder(1000, isTTF=True)
builder.setupGlyphOrder(order)
builder.setupCharacterMap({0x20: "space", 0x48: "H", 0x41: "A", 0x42: "B", 0x43: "C"})
builder.setupGlyf({".notdef": empty(), "space": empty(), "H": bar(), "A": polygon(30000), "B": curves(600), "C": empty()})
builder.setupHorizontalMetrics({name: (600, 0) for name in order})
builder.setupHorizontalHeader(ascent=800, descent=-200)
builder.setupNameTable({"familyName": "Plotconv Detail Test", "styleName": "Regular"})
builder.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
builder.setupPost()
builder.save(sys.argv[1])
