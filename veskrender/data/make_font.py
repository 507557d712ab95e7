#!/usr/bin/python3
"""Writes font.tga, the renderer's debug-text font sheet.

Every glyph of the codes 32 to 126 sits in a black box outlined in pure
yellow (255, 255, 0); the rest of the sheet is yellow too, so the only
non-yellow areas are the glyph boxes. Boxes are laid out in reading order,
which is the order in which the sheet's boxes are found (left to right
within a row, rows top to bottom), so box i holds code 32 + i. Glyphs are
drawn in grey levels (white ink on black) that later become alpha.

Usage: make_font.py [output] (default: font.tga beside this script)
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

SHEET_WIDTH = 256
SHEET_HEIGHT = 128
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_PIXELS = 13
BOX_HEIGHT = 16
YELLOW = (255, 255, 0)


def glyph_boxes(font):
    """(code, x, y, width) of each box's interior, in reading order."""
    boxes = []
    x, y = 1, 1
    for code in range(32, 127):
        width = max(1, int(round(font.getlength(chr(code)))))
        if x + width + 1 > SHEET_WIDTH:
            x, y = 1, y + BOX_HEIGHT + 1
        if y + BOX_HEIGHT + 1 > SHEET_HEIGHT:
            raise SystemExit("glyphs do not fit the sheet")
        boxes.append((code, x, y, width))
        x += width + 1
    return boxes


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "font.tga")
    font = ImageFont.truetype(FONT_FILE, FONT_PIXELS)
    sheet = Image.new("RGB", (SHEET_WIDTH, SHEET_HEIGHT), YELLOW)
    draw = ImageDraw.Draw(sheet)
    ascent, _ = font.getmetrics()
    top = (BOX_HEIGHT - FONT_PIXELS) // 2
    for code, x, y, width in glyph_boxes(font):
        draw.rectangle([x, y, x + width - 1, y + BOX_HEIGHT - 1], fill=(0, 0, 0))
        glyph = Image.new("L", (width, BOX_HEIGHT), 0)
        ImageDraw.Draw(glyph).text((0, top + FONT_PIXELS - ascent), chr(code), font=font, fill=255)
        sheet.paste(Image.merge("RGB", (glyph, glyph, glyph)), (x, y))
    sheet.save(output, compression=None, orientation=1)


if __name__ == "__main__":
    main()
