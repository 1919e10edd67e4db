#include "sheet.h"

#include "readabletime.h"
#include "shadow.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr QSize fitBox{333, 9999};
constexpr int sheetWidth = 1036;
constexpr int gap = 9; // margin at the left, top and bottom, and between cells
constexpr int columns = 3;
constexpr int labelInset = 5;

QPen solidPen(Qt::GlobalColor color, qreal width)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The cell size follows the last frame that decoded, so a frame prepared
// before a later one of another size arrived is prepared anew, as is one that
// was not prepared ahead.
PreparedCell cellFor(const Frames &frames, int cell, QSize cellSize)
{
    if (cell < frames.cells.size() && frames.cells.at(cell).cellSize == cellSize)
        return frames.cells.at(cell);
    return preparedCell(frames.pictures.value(cell), cellSize);
}

void drawCell(QPainter &painter, const PreparedCell &prepared, QRect cell, QPoint labelAt, const QString &label)
{
    painter.setPen(solidPen(Qt::gray, 3.0));
    painter.drawRect(cell);
    drawShadowedPixmap(&painter, prepared.picture, prepared.shadow, cell.x(), cell.y(), false);

    // White text inside a 4-pixel black outline stays readable on any frame.
    QPainterPath outline;
    outline.addText(labelAt, QApplication::font(), label);
    painter.strokePath(outline, solidPen(Qt::black, 4.0));
    painter.setPen(QColor(Qt::white));
    painter.drawText(labelAt, label);
}
} // namespace

PreparedCell preparedCell(const QPixmap &frame, QSize cellSize)
{
    // A frame that did not decode leaves the cell empty but for outline and label.
    const QPixmap scaled = frame.isNull()
        ? QPixmap()
        : frame.scaled(cellSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {cellSize, scaled, shadowImage(scaled.toImage())};
}

QSize thumbSize(QSize frameSize)
{
    const qint64 fw = frameSize.width();
    const qint64 fh = frameSize.height();
    if (fw == 0 || fh == 0)
        return fitBox;
    const qint64 fittedWidth = fitBox.height() * fw / fh;
    if (fittedWidth <= fitBox.width())
        return QSize(int(fittedWidth), fitBox.height());
    return QSize(fitBox.width(), int(fitBox.width() * fh / fw));
}

QSize sheetSize(QSize cellSize)
{
    return QSize(sheetWidth, columns * cellSize.height() + 4 * gap);
}

QPoint cellOrigin(int cell, QSize cellSize)
{
    const int row = cell / columns;
    const int column = cell % columns;
    return QPoint(gap + column * (cellSize.width() + gap), gap + row * (cellSize.height() + gap));
}

QPoint labelOrigin(int cell, QSize cellSize)
{
    return cellOrigin(cell, cellSize) + QPoint(labelInset, cellSize.height() - labelInset);
}

QString drawingLabel(int cell)
{
    return QStringLiteral("Skalowanie miniaturek (%1/%2)...")
        .arg(QString::number(cell), QString::number(grabCount));
}

std::optional<Stop> drawSheet(const Frames &frames, double grabInterval, const StepReport &step,
                              QImage &sheet)
{
    const QSize cellSize = thumbSize(frames.size);
    sheet = QImage(sheetSize(cellSize), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(0);

    // Thin frames ask for cells 9999 pixels high; when memory refuses such a
    // canvas, the null sheet is drawn on by nobody and encodes to nothing.
    std::optional<QPainter> painter;
    if (!sheet.isNull())
        painter.emplace(&sheet);

    for (int cell = 0; cell < grabCount; ++cell) {
        if (painter) {
            const QString label = ReadableTime(float((cell + 1) * grabInterval));
            drawCell(*painter, cellFor(frames, cell, cellSize), QRect(cellOrigin(cell, cellSize), cellSize),
                     labelOrigin(cell, cellSize), label);
        }
        if (!step(cell + 1, drawingLabel(cell + 1)))
            return Stop::Cancelled;
    }
    return std::nullopt;
}
