// The thumbnail sheet: cell arithmetic, and the drawn sheet read pixel by pixel.

#include "grab.h"
#include "imagebytes.h"
#include "sheet.h"
#include "shadowreference.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QtTest>

#include <cmath>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {
const QColor frameColour(30, 90, 200);
const QRgb outlineGray = qRgb(160, 160, 164);

// Cells of 1280 x 720 frames: 333 x 187, at these corners.
constexpr int cellWidth = 333;
constexpr int cellHeight = 187;
constexpr int columnsAt[3] = {9, 351, 693};
constexpr int rowsAt[3] = {9, 205, 401};

QPoint corner(int cell)
{
    return QPoint(columnsAt[cell % 3], rowsAt[cell / 3]);
}

Frames solidFrames(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(frameColour);
    Frames frames;
    for (int k = 0; k < 9; ++k)
        frames.pictures.append(QPixmap::fromImage(picture));
    frames.size = size;
    return frames;
}

QImage drawn(const Frames &frames, double grabInterval)
{
    QImage sheet;
    drawSheet(frames, grabInterval, [](int, const QString &) { return true; }, sheet);
    return sheet;
}

QRgb at(const QImage &image, int x, int y)
{
    return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
}

QString hex(QRgb value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

QString where(int x, int y, QRgb value)
{
    return QStringLiteral("pixel (%1, %2) is %3 (premultiplied)").arg(x).arg(y).arg(hex(value));
}

// Gray 128 of straight alpha `alpha` laid over `under`, both premultiplied.
QRgb shadowOver(int alpha, QRgb under)
{
    const double a = alpha / 255.0;
    const auto channel = [a](double under) { return int(std::lround(128 * a + under * (1 - a))); };
    return qRgba(channel(qRed(under)), channel(qGreen(under)), channel(qBlue(under)),
                 int(std::lround(255 * a + qAlpha(under) * (1 - a))));
}

bool near(QRgb actual, QRgb expected)
{
    // Premultiplied storage rounds each channel once or twice.
    return std::abs(qRed(actual) - qRed(expected)) <= 1 && std::abs(qGreen(actual) - qGreen(expected)) <= 1
        && std::abs(qBlue(actual) - qBlue(expected)) <= 1 && qAlpha(actual) == qAlpha(expected);
}

// What the cells should show: each filled with `background`, with its time
// label drawn apart from the sheet as white text in a 4-pixel black outline,
// its baseline 5 pixels in from the cell's lower left corner.
QImage expectedCells(QSize cellSize, QColor background, const QStringList &times)
{
    QImage cells(sheetSize(cellSize), QImage::Format_ARGB32_Premultiplied);
    cells.fill(Qt::transparent);
    QPainter painter(&cells);
    for (int cell = 0; cell < 9; ++cell) {
        const QPoint origin = cellOrigin(cell, cellSize);
        painter.fillRect(QRect(origin, cellSize), background);
        const QPoint baseline = origin + QPoint(5, cellSize.height() - 5);
        QPainterPath outline;
        outline.addText(baseline, QApplication::font(), times[cell]);
        painter.strokePath(outline, QPen(QBrush(Qt::black, Qt::SolidPattern), 4.0, Qt::SolidLine,
                                         Qt::SquareCap, Qt::BevelJoin));
        painter.setPen(QColor(Qt::white));
        painter.drawText(baseline, times[cell]);
    }
    return cells;
}

// How many pixels of `rect` differ between the sheet and `expected`, and the first of them.
struct Comparison {
    int count = 0;
    QString first;
};

Comparison compare(const QImage &sheet, const QImage &expected, QRect rect)
{
    Comparison comparison;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (at(sheet, x, y) == at(expected, x, y))
                continue;
            if (comparison.count++ == 0)
                comparison.first = where(x, y, at(sheet, x, y)) + QStringLiteral(", expected ")
                    + hex(at(expected, x, y));
        }
    }
    return comparison;
}

// Qt builds a glyph's outline from the font face's current state, which
// earlier text drawing shifts by up to 1/64 pixel, so an aliased label outline
// may gain or lose a pixel here and there. One digit more or less changes
// some 45 pixels or more.
constexpr int labelSlack = 6;

// Address space the process holds now, in bytes.
rlim_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}
} // namespace

Q_DECLARE_METATYPE(Frames)

class SheetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void thumbSize_fitsFrameInto333By9999_data();
    void thumbSize_fitsFrameInto333By9999();
    void cellOrigin_rowByRowWithNinePixelGaps_data();
    void cellOrigin_rowByRowWithNinePixelGaps();
    void labelOrigin_fiveInFromLowerLeftCorner_data();
    void labelOrigin_fiveInFromLowerLeftCorner();
    void drawingLabel_countsCellsOfNine();

    void drawSheet_opaqueFrames_premultipliedCanvasOfSheetSize();
    void drawSheet_opaqueFrames_pictureFillsCellLabelInLowerLeft();
    void drawSheet_opaqueFrames_nothingBeyondShadowReach();
    void drawSheet_opaqueFrames_grayOutlineWhereNoShadowCovers();
    void drawSheet_opaqueFrames_grayShadowRightOfAndBelowCells();
    void drawSheet_anyFrame_smoothlyStretchedToCell();
    void drawSheet_labels_showGrabTimes_data();
    void drawSheet_labels_showGrabTimes();
    void drawSheet_undecodedFrames_cellShowsOutlineAndLabelOnly_data();
    void drawSheet_undecodedFrames_cellShowsOutlineAndLabelOnly();

    void drawSheet_cellsPreparedWhileGrabbing_sameSheetAsFromFramesAlone_data();
    void drawSheet_cellsPreparedWhileGrabbing_sameSheetAsFromFramesAlone();
    void drawSheet_everyCell_reportsProgress();
    void drawSheet_cancel_stopsAfterThatCell_data();
    void drawSheet_cancel_stopsAfterThatCell();
    void drawSheet_canvasCannotBeAllocated_nullSheetAndNineSteps();

    void encodedImage_sheetAsPng_decodesToSameSheet();

private:
    QImage sheet; // nine opaque 1280 x 720 frames, 600 s apart
};

void SheetTest::initTestCase()
{
    sheet = drawn(solidFrames(QSize(1280, 720)), 600);
    QVERIFY(!sheet.isNull());
}

void SheetTest::thumbSize_fitsFrameInto333By9999_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QSize>("sheetSize");

    QTest::newRow("1280x720") << QSize(1280, 720) << QSize(333, 187) << QSize(1036, 597);
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(333, 187) << QSize(1036, 597);
    QTest::newRow("720x576") << QSize(720, 576) << QSize(333, 266) << QSize(1036, 834);
    QTest::newRow("720x480") << QSize(720, 480) << QSize(333, 222) << QSize(1036, 702);
    QTest::newRow("640x480, 249.75 truncated") << QSize(640, 480) << QSize(333, 249) << QSize(1036, 783);
    QTest::newRow("1920x800") << QSize(1920, 800) << QSize(333, 138) << QSize(1036, 450);
    QTest::newRow("480x720, taller than wide") << QSize(480, 720) << QSize(333, 499) << QSize(1036, 1533);
    QTest::newRow("no frame decoded") << QSize(-1, -1) << QSize(333, 333) << QSize(1036, 1035);
    QTest::newRow("10x300, width exactly 333") << QSize(10, 300) << QSize(333, 9999) << QSize(1036, 30033);
    QTest::newRow("100x4000, narrower cells") << QSize(100, 4000) << QSize(249, 9999) << QSize(1036, 30033);
}

void SheetTest::thumbSize_fitsFrameInto333By9999()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, cell);
    QFETCH(QSize, sheetSize);

    QCOMPARE(thumbSize(frame), cell);
    QCOMPARE(::sheetSize(cell), sheetSize);
}

void SheetTest::cellOrigin_rowByRowWithNinePixelGaps_data()
{
    QTest::addColumn<QSize>("cellSize");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QPoint>("origin");

    const QPoint corners[9] = {{9, 9}, {351, 9}, {693, 9}, {9, 205}, {351, 205},
                               {693, 205}, {9, 401}, {351, 401}, {693, 401}};
    for (int k = 0; k < 9; ++k)
        QTest::addRow("333x187 cell %d", k) << QSize(333, 187) << k << corners[k];
    QTest::newRow("249x9999 cell 1") << QSize(249, 9999) << 1 << QPoint(267, 9);
    QTest::newRow("249x9999 cell 5") << QSize(249, 9999) << 5 << QPoint(525, 10017);
}

void SheetTest::cellOrigin_rowByRowWithNinePixelGaps()
{
    QFETCH(QSize, cellSize);
    QFETCH(int, cell);
    QFETCH(QPoint, origin);

    QCOMPARE(cellOrigin(cell, cellSize), origin);
}

void SheetTest::labelOrigin_fiveInFromLowerLeftCorner_data()
{
    QTest::addColumn<QSize>("cellSize");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QPoint>("origin");

    QTest::newRow("first cell") << QSize(333, 187) << 0 << QPoint(14, 191);
    QTest::newRow("middle cell") << QSize(333, 187) << 4 << QPoint(356, 387);
    QTest::newRow("last cell") << QSize(333, 187) << 8 << QPoint(698, 583);
    QTest::newRow("no frame, last cell") << QSize(333, 333) << 8 << QPoint(698, 1021);
}

void SheetTest::labelOrigin_fiveInFromLowerLeftCorner()
{
    QFETCH(QSize, cellSize);
    QFETCH(int, cell);
    QFETCH(QPoint, origin);

    QCOMPARE(labelOrigin(cell, cellSize), origin);
}

void SheetTest::drawingLabel_countsCellsOfNine()
{
    QCOMPARE(drawingLabel(1), QStringLiteral("Skalowanie miniaturek (1/9)..."));
    QCOMPARE(drawingLabel(5), QStringLiteral("Skalowanie miniaturek (5/9)..."));
    QCOMPARE(drawingLabel(9), QStringLiteral("Skalowanie miniaturek (9/9)..."));
}

void SheetTest::drawSheet_opaqueFrames_premultipliedCanvasOfSheetSize()
{
    QCOMPARE(sheet.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(sheet.size(), QSize(1036, 597));
}

void SheetTest::drawSheet_opaqueFrames_pictureFillsCellLabelInLowerLeft()
{
    const QRgb picture = frameColour.rgba();
    for (int cell = 0; cell < 9; ++cell) {
        const QPoint origin = corner(cell);
        const QRect labelCorner(origin.x(), origin.y() + cellHeight / 2, cellWidth / 2,
                                cellHeight - cellHeight / 2);
        int white = 0, black = 0;
        for (int y = origin.y(); y < origin.y() + cellHeight; ++y) {
            for (int x = origin.x(); x < origin.x() + cellWidth; ++x) {
                const QRgb pixel = at(sheet, x, y);
                if (labelCorner.contains(x, y)) {
                    white += pixel == qRgb(255, 255, 255);
                    black += pixel == qRgb(0, 0, 0);
                } else if (pixel != picture) {
                    QFAIL(qPrintable(QStringLiteral("cell %1: ").arg(cell) + where(x, y, pixel)));
                }
            }
        }
        QVERIFY2(white > 0 && black > 0, qPrintable(QStringLiteral("cell %1: %2 white, %3 black pixels")
                                                           .arg(cell).arg(white).arg(black)));
        // Nothing of the picture spills over the cell's edges.
        QVERIFY(at(sheet, origin.x() - 1, origin.y() + 1) != picture);
        QVERIFY(at(sheet, origin.x() + 1, origin.y() - 1) != picture);
        QVERIFY(at(sheet, origin.x() + cellWidth, origin.y() + 1) != picture);
        QVERIFY(at(sheet, origin.x() + 1, origin.y() + cellHeight) != picture);
    }
}

void SheetTest::drawSheet_opaqueFrames_nothingBeyondShadowReach()
{
    // A cell's marks reach from its outline, one pixel before it, to the end
    // of its shadow, six pixels after it.
    QList<QRect> reach;
    for (int cell = 0; cell < 9; ++cell)
        reach.append(QRect(corner(cell) - QPoint(1, 1), QSize(cellWidth + 7, cellHeight + 7)));
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const bool marked =
                std::any_of(reach.cbegin(), reach.cend(), [x, y](QRect r) { return r.contains(x, y); });
            if (!marked && at(sheet, x, y) != 0)
                QFAIL(qPrintable(where(x, y, at(sheet, x, y))));
        }
    }
    // Whole columns and rows of margin and gap, named: left, between the
    // columns of cells, right; top, between the rows, bottom.
    for (int x : {0, 7, 348, 349, 690, 691, 1032, 1035})
        for (int y = 0; y < sheet.height(); ++y)
            QCOMPARE(hex(at(sheet, x, y)), hex(0));
    for (int y : {0, 7, 202, 203, 398, 399, 594, 596})
        for (int x = 0; x < sheet.width(); ++x)
            QCOMPARE(hex(at(sheet, x, y)), hex(0));
}

void SheetTest::drawSheet_opaqueFrames_grayOutlineWhereNoShadowCovers()
{
    // The 3-pixel pen is centred on the rectangle's edges, its odd pixel to
    // the right and below: one pixel shows left of and above the picture,
    // two right of and below it, where the shadow lies over them.
    const QRgb gray = outlineGray | 0xff000000u;
    for (int cell = 0; cell < 9; ++cell) {
        const QPoint o = corner(cell);
        for (int x = o.x(); x < o.x() + cellWidth; ++x) {
            QCOMPARE(hex(at(sheet, x, o.y() - 1)), hex(gray));
            QCOMPARE(hex(at(sheet, x, o.y() - 2)), hex(0));
        }
        for (int y = o.y(); y < o.y() + cellHeight; ++y) {
            QCOMPARE(hex(at(sheet, o.x() - 1, y)), hex(gray));
            QCOMPARE(hex(at(sheet, o.x() - 2, y)), hex(0));
        }
        // Under the shadow's two innermost columns and rows: the outline darkened.
        for (int i = 0; i < 2; ++i) {
            const QRgb expected = shadowOver(i == 0 ? 219 : 183, gray);
            for (int y = o.y() + 6; y < o.y() + cellHeight; ++y) {
                const QRgb pixel = at(sheet, o.x() + cellWidth + i, y);
                QVERIFY2(near(pixel, expected), qPrintable(where(o.x() + cellWidth + i, y, pixel)));
            }
            for (int x = o.x() + 6; x < o.x() + cellWidth; ++x) {
                const QRgb pixel = at(sheet, x, o.y() + cellHeight + i);
                QVERIFY2(near(pixel, expected), qPrintable(where(x, o.y() + cellHeight + i, pixel)));
            }
        }
    }
}

void SheetTest::drawSheet_opaqueFrames_grayShadowRightOfAndBelowCells()
{
    // Beyond the outline the shadow lies on the transparent canvas: its own
    // alpha, gray 128 premultiplied, no other tint.
    for (int cell = 0; cell < 9; ++cell) {
        const QPoint o = corner(cell);
        for (int sy = 0; sy < cellHeight + 6; ++sy) {
            for (int sx = 0; sx < cellWidth + 6; ++sx) {
                if (sx < cellWidth + 2 && sy < cellHeight + 2)
                    continue; // the picture and the outline
                const int alpha = opaqueShadowAlpha(sx, sy, cellWidth, cellHeight);
                const QRgb pixel = at(sheet, o.x() + sx, o.y() + sy);
                QVERIFY2(qAlpha(pixel) == alpha && qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel)
                             && near(pixel, shadowOver(alpha, 0)),
                         qPrintable(QStringLiteral("cell %1, alpha %2 expected: ").arg(cell).arg(alpha)
                                    + where(o.x() + sx, o.y() + sy, pixel)));
            }
        }
    }
    // A few alphas at the first cell's edges, written out apart from
    // opaqueShadowAlpha: at x = 333 + k of the cell a window covers 6 - k of
    // its columns (rows likewise), so 4 x 7 of the window's 49 pixels give
    // 146, 1 x 7 give 37, 1 x 1 give 6 and 4 x 4 give 84.
    QCOMPARE(qAlpha(at(sheet, 9 + 333 + 2, 100)), 146);
    QCOMPARE(qAlpha(at(sheet, 9 + 333 + 5, 100)), 37);
    QCOMPARE(qAlpha(at(sheet, 100, 9 + 187 + 5)), 37);
    QCOMPARE(qAlpha(at(sheet, 9 + 333 + 5, 9 + 187 + 5)), 6);
    QCOMPARE(qAlpha(at(sheet, 9 + 333 + 2, 9 + 187 + 2)), 84);
}

void SheetTest::drawSheet_anyFrame_smoothlyStretchedToCell()
{
    Frames frames = solidFrames(QSize(1280, 720));
    // One-pixel black and white stripes: filtered scaling blends them into grays.
    QImage stripes(1280, 720, QImage::Format_RGB32);
    for (int x = 0; x < 1280; ++x)
        for (int y = 0; y < 720; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    frames.pictures[0] = QPixmap::fromImage(stripes);
    // A frame of another shape still fills its cell.
    QImage narrow(100, 300, QImage::Format_RGB32);
    narrow.fill(Qt::red);
    frames.pictures[1] = QPixmap::fromImage(narrow);

    const QImage drawnSheet = drawn(frames, 600);
    for (int y = 9; y < 9 + cellHeight / 2; ++y) {
        for (int x = 9; x < 9 + cellWidth; ++x) {
            const QRgb pixel = at(drawnSheet, x, y);
            QVERIFY2(qRed(pixel) > 64 && qRed(pixel) < 192, qPrintable(where(x, y, pixel)));
        }
    }
    for (int y = 9; y < 9 + cellHeight; ++y)
        for (int x = 351 + cellWidth / 2; x < 351 + cellWidth; ++x)
            QCOMPARE(hex(at(drawnSheet, x, y)), hex(qRgb(255, 0, 0)));
}

void SheetTest::drawSheet_labels_showGrabTimes_data()
{
    QTest::addColumn<double>("grabInterval");
    QTest::addColumn<QStringList>("times");

    QTest::newRow("600 s apart") << 600.0
                                 << QStringList{"00:10:00", "00:20:00", "00:30:00", "00:40:00", "00:50:00",
                                                "01:00:00", "01:10:00", "01:20:00", "01:30:00"};
    // No duration found: the interval is negative and the labels show its magnitude.
    QTest::newRow("no duration") << -13.333333333333334
                                 << QStringList{"00:00:13", "00:00:27", "00:00:40", "00:00:53", "00:01:07",
                                                "00:01:20", "00:01:33", "00:01:47", "00:02:00"};
}

void SheetTest::drawSheet_labels_showGrabTimes()
{
    QFETCH(double, grabInterval);
    QFETCH(QStringList, times);

    const QSize cellSize(cellWidth, cellHeight);
    const QImage expected = expectedCells(cellSize, frameColour, times);
    // Every cell's label told apart from its neighbour's.
    QStringList shifted = times;
    shifted.move(0, 8);
    const QImage others = expectedCells(cellSize, frameColour, shifted);

    const QImage drawnSheet = grabInterval == 600 ? sheet : drawn(solidFrames(QSize(1280, 720)), grabInterval);
    for (int cell = 0; cell < 9; ++cell) {
        const QRect rect(corner(cell), cellSize);
        QVERIFY(compare(expected, others, rect).count > 3 * labelSlack);
        const Comparison comparison = compare(drawnSheet, expected, rect);
        QVERIFY2(comparison.count <= labelSlack,
                 qPrintable(QStringLiteral("cell %1, label %2: %3 pixels differ, first ")
                                .arg(cell).arg(times[cell]).arg(comparison.count) + comparison.first));
    }
}

void SheetTest::drawSheet_undecodedFrames_cellShowsOutlineAndLabelOnly_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QList<int>>("emptyCells");

    Frames oneMissing = solidFrames(QSize(1280, 720));
    oneMissing.pictures[4] = QPixmap();
    QTest::newRow("one null frame among decoded") << oneMissing << QList<int>{4};

    // Cells 333 x 333 then, every one of them empty.
    Frames none;
    for (int k = 0; k < 9; ++k)
        none.pictures.append(QPixmap());
    QTest::newRow("no frame decoded") << none << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
}

void SheetTest::drawSheet_undecodedFrames_cellShowsOutlineAndLabelOnly()
{
    QFETCH(Frames, frames);
    QFETCH(QList<int>, emptyCells);

    const QImage drawnSheet = drawn(frames, 600);
    const QSize cellSize = thumbSize(frames.size);
    QCOMPARE(drawnSheet.size(), sheetSize(cellSize));
    const QStringList times{"00:10:00", "00:20:00", "00:30:00", "00:40:00", "00:50:00",
                            "01:00:00", "01:10:00", "01:20:00", "01:30:00"};
    const QRgb gray = outlineGray | 0xff000000u;
    const QImage labels = expectedCells(cellSize, Qt::transparent, times);

    for (int cell : emptyCells) {
        const QPoint o = cellOrigin(cell, cellSize);
        const int w = cellSize.width(), h = cellSize.height();
        // Nothing of the frame's colour anywhere the cell reaches, and no shadow.
        for (int y = o.y() - 1; y < o.y() + h + 6; ++y) {
            for (int x = o.x() - 1; x < o.x() + w + 6; ++x) {
                const QRgb pixel = at(drawnSheet, x, y);
                const bool onOutline = x <= o.x() + 1 || y <= o.y() + 1
                    || (x >= o.x() + w - 1 && x <= o.x() + w + 1)
                    || (y >= o.y() + h - 1 && y <= o.y() + h + 1);
                const bool inLabel = x < o.x() + w / 2 && y >= o.y() + h / 2 && !onOutline;
                const bool allowed = pixel == 0 || (onOutline && pixel == gray) || inLabel;
                QVERIFY2(allowed && pixel != frameColour.rgba(),
                         qPrintable(QStringLiteral("cell %1: ").arg(cell) + where(x, y, pixel)));
            }
        }
        QCOMPARE(hex(at(drawnSheet, o.x() + w / 2, o.y() - 1)), hex(gray));
        QCOMPARE(hex(at(drawnSheet, o.x() - 1, o.y() + h / 2)), hex(gray));
        QCOMPARE(hex(at(drawnSheet, o.x() + w + 3, o.y() + h / 2)), hex(0));
        QCOMPARE(hex(at(drawnSheet, o.x() + w / 2, o.y() + h + 3)), hex(0));

        // The label on the transparent canvas, inside the outline.
        const Comparison comparison = compare(drawnSheet, labels, QRect(o + QPoint(2, 2), cellSize - QSize(4, 4)));
        QVERIFY2(comparison.count <= labelSlack,
                 qPrintable(QStringLiteral("cell %1: %2 pixels differ, first ").arg(cell).arg(comparison.count)
                            + comparison.first));
    }
    // The decoded neighbours still show their pictures.
    for (int cell = 0; cell < 9; ++cell)
        if (!emptyCells.contains(cell) && !frames.pictures[cell].isNull())
            QCOMPARE(hex(at(drawnSheet, corner(cell).x() + 200, corner(cell).y() + 20)), hex(frameColour.rgba()));
}

void SheetTest::drawSheet_everyCell_reportsProgress()
{
    QList<int> values;
    QStringList labels;
    QImage drawnSheet;
    const auto stop = drawSheet(solidFrames(QSize(640, 480)), 600,
                                [&](int value, const QString &label) {
                                    values.append(value);
                                    labels.append(label);
                                    return true;
                                },
                                drawnSheet);

    QVERIFY(!stop);
    QCOMPARE(values, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QStringList expected;
    for (int k = 1; k <= 9; ++k)
        expected.append(QStringLiteral("Skalowanie miniaturek (%1/9)...").arg(k));
    QCOMPARE(labels, expected);
    QCOMPARE(drawnSheet.size(), QSize(1036, 783));
}

void SheetTest::drawSheet_cancel_stopsAfterThatCell_data()
{
    QTest::addColumn<int>("cancelledAt");
    QTest::newRow("first cell") << 1;
    QTest::newRow("fifth cell") << 5;
    QTest::newRow("last cell") << 9;
}

void SheetTest::drawSheet_cancel_stopsAfterThatCell()
{
    QFETCH(int, cancelledAt);

    QList<int> values;
    QImage drawnSheet;
    const auto stop = drawSheet(solidFrames(QSize(1280, 720)), 600,
                                [&](int value, const QString &) {
                                    values.append(value);
                                    return value != cancelledAt;
                                },
                                drawnSheet);

    QCOMPARE(stop, std::optional<Stop>(Stop::Cancelled));
    QList<int> expected;
    for (int k = 1; k <= cancelledAt; ++k)
        expected.append(k);
    QCOMPARE(values, expected);
}

void SheetTest::drawSheet_cellsPreparedWhileGrabbing_sameSheetAsFromFramesAlone_data()
{
    // The sizes of the nine grabs, in order; an empty size is a grab that
    // delivered nothing.
    QTest::addColumn<QList<QSize>>("grabs");
    const QSize hd(1280, 720);
    QTest::newRow("nine 1280x720") << QList<QSize>(9, hd);
    QTest::newRow("fourth delivered nothing") << QList<QSize>{hd, hd, hd, {}, hd, hd, hd, hd, hd};
    QTest::newRow("first two delivered nothing") << QList<QSize>{{}, {}, hd, hd, hd, hd, hd, hd, hd};
    // The last picture sets a cell size of 333 x 249 after eight cells were
    // prepared for 333 x 187.
    QTest::newRow("last 720x540 after 1280x720") << QList<QSize>{hd, hd, hd, hd, hd, hd, hd, hd, {720, 540}};
    QTest::newRow("720x540 in the middle") << QList<QSize>{hd, hd, hd, hd, {720, 540}, hd, hd, hd, hd};
    QTest::newRow("nothing delivered") << QList<QSize>(9, QSize());
    // Cells of 249 x 9999 are not prepared ahead: all nine are left to the drawing.
    QTest::newRow("nine thin 16x640") << QList<QSize>(9, QSize(16, 640));
}

void SheetTest::drawSheet_cellsPreparedWhileGrabbing_sameSheetAsFromFramesAlone()
{
    QFETCH(QList<QSize>, grabs);
    Frames grabbed;
    for (int k = 0; k < grabs.size(); ++k) {
        QByteArray jpeg;
        if (!grabs.at(k).isEmpty()) {
            QImage picture(grabs.at(k), QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, qRgb((x + 30 * k) % 256, (y * 3) % 256, (x ^ y) % 256));
            jpeg = encodedImage(picture, "JPG");
        }
        addGrab(grabbed, jpeg);
    }
    QCOMPARE(grabbed.cells.size(), 9);
    Frames framesAlone = grabbed;
    framesAlone.cells.clear();

    const QImage fromPrepared = drawn(grabbed, 600);
    const QImage fromFramesAlone = drawn(framesAlone, 600);
    QCOMPARE(fromPrepared.size(), sheetSize(thumbSize(grabbed.size)));
    QVERIFY(fromPrepared == fromFramesAlone);
}

void SheetTest::drawSheet_canvasCannotBeAllocated_nullSheetAndNineSteps()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer ends the process on a refused allocation instead of returning null");
#endif
    // 10 x 300 frames ask for 333 x 9999 cells on a canvas of about 124 MB. An
    // address space limit a little above what the process holds refuses it.
    const Frames frames = solidFrames(QSize(10, 300));
    const QSize canvas = sheetSize(thumbSize(frames.size));
    QCOMPARE(canvas, QSize(1036, 30033));

    rlimit original{};
    QCOMPARE(getrlimit(RLIMIT_AS, &original), 0);
    rlimit tight = original;
    tight.rlim_cur = addressSpaceInUse() + 48 * 1024 * 1024;
    if (original.rlim_max != RLIM_INFINITY && tight.rlim_cur > original.rlim_max)
        QSKIP("the hard address space limit is already too low to test this");
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    auto restore = qScopeGuard([&] { setrlimit(RLIMIT_AS, &original); });

    const bool refused = QImage(canvas, QImage::Format_ARGB32_Premultiplied).isNull();
    QList<int> values;
    QStringList labels;
    QImage drawnSheet(1, 1, QImage::Format_ARGB32_Premultiplied);
    const auto stop = drawSheet(frames, 600,
                                [&](int value, const QString &label) {
                                    values.append(value);
                                    labels.append(label);
                                    return true;
                                },
                                drawnSheet);
    restore.dismiss();
    QCOMPARE(setrlimit(RLIMIT_AS, &original), 0);

    if (!refused)
        QSKIP("the address space limit did not refuse the canvas");
    QVERIFY(!stop);
    QVERIFY(drawnSheet.isNull());
    QCOMPARE(values, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(labels.last(), QStringLiteral("Skalowanie miniaturek (9/9)..."));
}

void SheetTest::encodedImage_sheetAsPng_decodesToSameSheet()
{
    const QByteArray png = encodedImage(sheet, "PNG");
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));

    const QImage decoded = QImage::fromData(png, "PNG");
    QCOMPARE(decoded.size(), QSize(1036, 597));
    QVERIFY(decoded.hasAlphaChannel());
    // PNG keeps straight alpha: the sheet unpremultiplied, pixel for pixel.
    QVERIFY(decoded.convertToFormat(QImage::Format_ARGB32) == sheet.convertToFormat(QImage::Format_ARGB32));
    for (int y = 0; y < decoded.height(); ++y)
        for (int x : {0, 7, 348, 1035})
            QCOMPARE(qAlpha(decoded.pixel(x, y)), 0);
}

QTEST_MAIN(SheetTest)
#include "tst_sheet.moc"
