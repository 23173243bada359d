#!/usr/bin/python3
"""Prints, as JSON, every mark on every page of a PDF in inches from the page's top-left corner:
each glyph (its origin on the baseline, its advance's end, its font), each drawn shape (the box of its
path, and whether it is stroked) and each image. Read with pdfminer.six, glyph by glyph in the order
the page draws them."""
import json
import sys

from pdfminer.converter import PDFPageAggregator
from pdfminer.layout import LTChar, LTCurve, LTImage
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
from pdfminer.pdfpage import PDFPage


def walk(obj, out, height):
    if isinstance(obj, LTChar):
        m = obj.matrix
        out["glyphs"].append({"c": obj.get_text(), "x": m[4] / 72, "y": (height - m[5]) / 72,
                              "end": obj.x1 / 72, "font": obj.fontname})
        return
    if isinstance(obj, LTImage):
        out["images"].append([obj.x0 / 72, (height - obj.y1) / 72, obj.x1 / 72, (height - obj.y0) / 72])
        return
    if isinstance(obj, LTCurve):
        # A stroke's width is often set through an ExtGState, which pdfminer does not read: a
        # stroked shape is given by its path, and whoever knows the width adds half of it.
        out["shapes"].append([obj.x0 / 72, (height - obj.y1) / 72, obj.x1 / 72, (height - obj.y0) / 72, 1 if obj.stroke else 0])
    if hasattr(obj, "__iter__"):
        for child in obj:
            walk(child, out, height)


def main(path):
    manager = PDFResourceManager()
    device = PDFPageAggregator(manager, laparams=None)
    interpreter = PDFPageInterpreter(manager, device)
    pages = []
    with open(path, "rb") as f:
        for page in PDFPage.get_pages(f):
            interpreter.process_page(page)
            layout = device.get_result()
            out = {"glyphs": [], "shapes": [], "images": []}
            for obj in layout:
                walk(obj, out, layout.y1)
            pages.append(out)
    json.dump(pages, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
