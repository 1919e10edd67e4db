#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>

// One grab for each cell of the 3 x 3 sheet.
inline constexpr int grabCount = 9;

// A frame made ready for a cell of cellSize: scaled to it, with its drop
// shadow. That is the costly part of drawing a cell, so a frame is prepared
// while ffmpeg takes the next grab. A cell that was not prepared ahead has
// an invalid cellSize.
struct PreparedCell {
    QSize cellSize;
    QPixmap picture; // null for a frame that did not decode
    QImage shadow;
};

// One movie's grabs, in grab order.
struct Frames {
    QList<QByteArray> grabbed;  // each grab's output as ffmpeg delivered it
    QList<QPixmap> pictures;    // the same decoded; null where nothing decoded
    QSize size{-1, -1};         // size of the last grab that decoded, (-1, -1) when none did
    // Each picture made ready for the cell size known at its grab, except
    // where that cell has more pixels than one of 333 x 1024 (the tall cells
    // of very thin frames): that one is left unprepared, for the drawing to
    // make.
    QList<PreparedCell> cells;
};
