#pragma once

#include "frames.h"
#include "progress.h"
#include "stop.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>

#include <optional>

PreparedCell preparedCell(const QPixmap &frame, QSize cellSize);

// A frame's size fitted into 333 x 9999 with its aspect ratio kept, in the
// integer arithmetic of QSize::scale; (-1, -1) (no frame) gives 333 x 333.
QSize thumbSize(QSize frameSize);

// 1036 pixels wide whatever the cell width; three rows of cells with 9-pixel
// margins and gaps.
QSize sheetSize(QSize cellSize);

// Upper left corner of cell k (0 to 8, row by row).
QPoint cellOrigin(int cell, QSize cellSize);

// Left end of the baseline of cell k's time label.
QPoint labelOrigin(int cell, QSize cellSize);

// The dialog's label once cell `cell` (1 to 9) is drawn.
QString drawingLabel(int cell);

// Draws the 3 x 3 sheet on a transparent canvas: every frame scaled to the
// cell, with a gray outline, a drop shadow and its grab time. Uses the cells
// prepared while grabbing where they suit the final cell size. Reports every
// cell through `step` and stops when it returns false.
std::optional<Stop> drawSheet(const Frames &frames, double grabInterval, const StepReport &step,
                              QImage &sheet);
