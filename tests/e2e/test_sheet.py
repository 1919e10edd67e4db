"""The thumbnail sheet as the image host receives it: a transparent RGBA PNG
of nine cells, each with its gray outline, its drop shadow and its time
label, and nothing anywhere else."""

import unittest

import png
from harness import FFMPEG, PUBLISH_HOST, EndToEnd, make_movie, uploaded_file

GAP = 9
OUTLINE = (160, 160, 164)   # Qt::gray
SHADOW = 128                # the shadow's red, green and blue
WHITE, BLACK = (255, 255, 255, 255), (0, 0, 0, 255)
FINAL_URL = rb'^"Final url: http://' + PUBLISH_HOST.encode().replace(b".", rb"\.") \
    + rb'/generator/\?id=[0-9a-f]{32}" \n$'


def shadow_alpha(X, Y, width, height):
    """Alpha of the drop shadow of an opaque width x height picture at (X, Y)
    relative to the picture's corner: the mean opacity of the 7 x 7 pixels
    ending at (X, Y), capped at 225."""
    across = max(0, min(X, width - 1) - max(X - 6, 0) + 1)
    down = max(0, min(Y, height - 1) - max(Y - 6, 0) + 1)
    total = 255 * (49 - across * down)
    return min(225, max(0, 255 - int(total / 49.0)))


def cell_origin(cell, cw, ch):
    return GAP + cell % 3 * (cw + GAP), GAP + cell // 3 * (ch + GAP)


def label_box(x0, y0, ch):
    """Generous room for the time label: it starts 5 px right of the cell's
    left edge on a baseline 5 px above its bottom edge, and its 4-px outline
    reaches 2 px beyond the glyphs."""
    return range(x0 + 2, x0 + 120), range(y0 + ch - 40, y0 + ch - 1)


class SheetCheck:
    """Walks every pixel of a sheet and says what is wrong with it."""

    def __init__(self, sheet, cw, ch, pictures):
        self.sheet, self.cw, self.ch, self.pictures = sheet, cw, ch, pictures
        self.faults = []
        self.seen = {"picture": 0, "outline": 0, "shadow": 0, "transparent": 0, "label": 0}

    def fault(self, x, y, what):
        if len(self.faults) < 20:
            self.faults.append(f"({x}, {y}) {self.sheet.pixel(x, y)}: {what}")

    @staticmethod
    def is_outline(pixel, s):
        """The opaque gray outline with a shadow of alpha s over it."""
        return pixel[3] == 255 and all(abs(pixel[i] - (SHADOW * s + OUTLINE[i] * (255 - s)) / 255) <= 1
                                       for i in range(3))

    @staticmethod
    def is_shadow(pixel, s):
        """Shadow gray at alpha s over nothing, as exact as premultiplied
        storage allows."""
        r, g, b, a = pixel
        return a == s and r == g == b and (s == 0 and r == 0 or abs(r - SHADOW) * s <= 255)

    def run(self):
        cw, ch, width = self.cw, self.ch, self.sheet.width
        # Which cell's surroundings a column or row belongs to, and where in them.
        columns = [None] * width
        rows = [None] * self.sheet.height
        for cell in range(3):
            x0, y0 = cell_origin(cell, cw, ch)
            for x in range(x0 - 1, x0 + cw + 6):
                columns[x] = (cell, x - x0)
            y0 = cell_origin(3 * cell, cw, ch)[1]
            for y in range(y0 - 1, y0 + ch + 6):
                rows[y] = (cell, y - y0)

        for y in range(self.sheet.height):
            row = self.sheet.row(y)
            for x in range(width):
                pixel = row[x]
                if columns[x] is None or rows[y] is None:
                    self.expect(x, y, pixel == (0, 0, 0, 0), "transparent", "margin or gap")
                    continue
                (column, X), (line, Y) = columns[x], rows[y]
                self.check_cell(x, y, pixel, 3 * line + column, X, Y)
        return self

    def expect(self, x, y, good, kind, what):
        if good:
            self.seen[kind] += 1
        else:
            self.fault(x, y, what)

    def check_cell(self, x, y, pixel, cell, X, Y):
        cw, ch = self.cw, self.ch
        in_picture = 0 <= X < cw and 0 <= Y < ch
        in_outline_box = -1 <= X <= cw + 1 and -1 <= Y <= ch + 1
        # The 3-px pen lies over each edge of the cell rectangle, which runs
        # from x0 to x0 + cw: one pixel outside on the left and top, two on
        # the right and bottom. Where two edges meet outside the cell, the
        # bevel join may cut the outer pixels.
        band = in_outline_box and (X <= 1 or X >= cw - 1 or Y <= 1 or Y >= ch - 1)
        corner = in_outline_box and not 0 <= X < cw and not 0 <= Y < ch

        if not self.pictures[cell]:
            xs, ys = label_box(0, 0, ch)
            if corner:
                self.expect(x, y, pixel == (0, 0, 0, 0) or self.is_outline(pixel, 0), "outline",
                            f"outline corner of empty cell {cell}")
            elif band:
                self.expect(x, y, self.is_outline(pixel, 0), "outline", f"outline of empty cell {cell}")
            elif X in xs and Y in ys:
                self.seen["label"] += 1
            else:
                self.expect(x, y, pixel == (0, 0, 0, 0), "transparent",
                            f"inside or around empty cell {cell}, which has no picture or shadow")
            return

        s = shadow_alpha(X, Y, cw, ch) if 0 <= X <= cw + 5 and 0 <= Y <= ch + 5 else 0
        if in_picture:
            self.expect(x, y, pixel[3] == 255, "picture", f"picture of cell {cell} not opaque")
        elif corner:
            self.expect(x, y, self.is_outline(pixel, s) or self.is_shadow(pixel, s), "outline",
                        f"outline corner of cell {cell}, shadow alpha {s}")
        elif band:
            self.expect(x, y, self.is_outline(pixel, s), "outline",
                        f"outline of cell {cell} under shadow alpha {s}")
        else:
            self.expect(x, y, self.is_shadow(pixel, s), "shadow" if s else "transparent",
                        f"shadow of cell {cell}, alpha {s}")


class Sheet(EndToEnd):
    def uploaded_sheets(self):
        return [png.read(data) for name, kind, data in map(uploaded_file, self.standin.uploads())
                if name == "thumbs.png"]

    def assert_sheet(self, sheet, cw, ch, pictures):
        check = SheetCheck(sheet, cw, ch, pictures).run()
        self.assertEqual(check.faults, [])
        return check.seen

    def assert_labels(self, sheet, cw, ch):
        for cell in range(9):
            x0, y0 = cell_origin(cell, cw, ch)
            xs, ys = label_box(x0, y0, ch)
            pixels = {sheet.pixel(x, y) for x in xs for y in ys}
            self.assertIn(WHITE, pixels, f"no white label text in cell {cell}")
            self.assertIn(BLACK, pixels, f"no black label outline in cell {cell}")

    def test_shadowModel_givesAlphasOfCoveredWindowPixels(self):
        # The checks below lean on shadow_alpha; hold it to alphas computed by
        # hand. n of a window's 49 pixels on the picture give
        # 255 - floor(255 * (49 - n) / 49), capped at 225. At X = W + k a
        # window covers 6 - k of the picture's columns, so 6 x 7 pixels give
        # 219 and 1 x 7 give 37; at X < 6 it covers X + 1 columns; right of
        # and below the corner 6 x 6 give 188 and 1 x 1 give 6.
        W, H = 333, 187
        self.assertEqual([shadow_alpha(X, 100, W, H) for X in range(W, W + 6)], [219, 183, 146, 110, 73, 37])
        self.assertEqual([shadow_alpha(X, 100, W, H) for X in range(0, 7)], [37, 73, 110, 146, 183, 219, 225])
        self.assertEqual([shadow_alpha(X, H, W, H) for X in range(W, W + 6)], [188, 157, 125, 94, 63, 32])
        self.assertEqual([shadow_alpha(X, H + 5, W, H) for X in range(W, W + 6)], [32, 27, 21, 16, 11, 6])
        self.assertEqual([shadow_alpha(X, 0, W, H) for X in range(W, W + 6)], [32, 27, 21, 16, 11, 6])
        self.assertEqual([shadow_alpha(X, H, W, H) for X in range(0, 6)], [32, 63, 94, 125, 157, 188])
        self.assertEqual(shadow_alpha(0, 0, 1, 1), 6)

    def test_hdMovie_transparentRgbaSheetWithFramedShadowedCells(self):
        (self.work / "hd.mp4").symlink_to(make_movie(140, size="1280x720", rate=1))

        run = self.run_thumbsheet("hd.mp4")

        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stderr, FINAL_URL)
        upload = self.standin.uploads()[0]
        name, kind, data = uploaded_file(upload)
        self.assertEqual((name, kind), ("thumbs.png", "image/png"))
        sheet = png.read(data)
        self.assertEqual((sheet.size, sheet.bit_depth, sheet.colour_type, sheet.interlace),
                         ((1036, 597), 8, 6, 0))

        cw, ch = 333, 187
        self.assertEqual([cell_origin(cell, cw, ch) for cell in (0, 4, 8)], [(9, 9), (351, 205), (693, 401)])
        # Margins: 7 px at the left and top stay clear of the outline; the
        # right and bottom shadows end 4 and 3 px before the sheet's edges.
        for y in range(597):
            self.assertEqual(set(sheet.row(y)[:8]), {(0, 0, 0, 0)}, f"left margin, row {y}")
            self.assertEqual(set(sheet.row(y)[1032:]), {(0, 0, 0, 0)}, f"right margin, row {y}")
        for y in (*range(0, 8), 594, 595, 596):
            self.assertEqual(set(sheet.row(y)), {(0, 0, 0, 0)}, f"row {y}")
        # The shadow right of the first cell, beyond the outline: gray 128 at
        # the fading alphas, over nothing.
        for y in (100, 150):
            shadow = sheet.row(y)[344:348]
            self.assertEqual([a for *_, a in shadow], [146, 110, 73, 37])
            self.assertTrue(all(SheetCheck.is_shadow(p, p[3]) for p in shadow), shadow)

        seen = self.assert_sheet(sheet, cw, ch, [True] * 9)
        self.assertEqual(seen["picture"], 9 * cw * ch)
        # Beyond the outline: four columns right of each cell and four rows below it.
        self.assertEqual(seen["shadow"], 9 * (4 * (ch + 2) + 4 * (cw + 6)))
        self.assert_labels(sheet, cw, ch)

    def test_fourthGrabDeliversNothing_noWarningAndThatCellEmpty(self):
        (self.work / "movie.mp4").symlink_to(make_movie(150))
        counter = self.tmp / "grabs"
        self.fake_tool("ffmpeg", f"""if [ "$1" != "-i" ]; then
  n=$(( $(cat "{counter}" 2>/dev/null || echo 0) + 1 ))
  echo $n > "{counter}"
  [ $n -eq 4 ] && exit 0
fi
exec "{FFMPEG}" "$@"
""")

        # A warning box would hold the run until the time-out.
        run = self.run_thumbsheet("movie.mp4", timeout=60)

        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stderr, FINAL_URL)
        self.assertEqual(len(self.calls("ffmpeg")), 10)
        sheets = self.uploaded_sheets()
        self.assertEqual(len(sheets), 1)
        sheet = sheets[0]
        # The other frames still give the cell size: 320 x 240 fits 333 x 249.
        self.assertEqual(sheet.size, (1036, 783))
        pictures = [True] * 9
        pictures[3] = False
        seen = self.assert_sheet(sheet, 333, 249, pictures)
        self.assertEqual(seen["picture"], 8 * 333 * 249)
        self.assert_labels(sheet, 333, 249)

    def test_noFrameDecodes_afterTheWarningNineEmptyCellsUploaded(self):
        (self.work / "movie.mp4").symlink_to(make_movie(600, rate=1))
        self.fake_tool("ffmpeg", f'[ "$1" = "-i" ] && exec "{FFMPEG}" "$@"\nexit 0\n')

        run = self.start("movie.mp4")
        self.x.key(run.window("^Blad$"), "Return")
        run.wait(60)

        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stderr, FINAL_URL)
        sheets = self.uploaded_sheets()
        self.assertEqual(len(sheets), 1)
        sheet = sheets[0]
        self.assertEqual((sheet.size, sheet.colour_type), ((1036, 1035), 6))
        seen = self.assert_sheet(sheet, 333, 333, [False] * 9)
        self.assertEqual(seen["picture"] + seen["shadow"], 0)
        self.assert_labels(sheet, 333, 333)


if __name__ == "__main__":
    unittest.main()
