#pragma once

#include <QImage>

#include <array>

class QPainter;
class QPixmap;

// Weights of the 7 x 7 blur window (9 x 9 stored, row by row); entry
// i * 9 + j weighs the pixel i columns right of and j rows below the
// window's upper left corner.
inline constexpr std::array<double, 81> filter = [] {
    std::array<double, 81> weights{};
    weights.fill(1.0);
    return weights;
}();

// The drop shadow of a picture: (W + 6) x (H + 6) straight-alpha pixels of
// gray 128, each alpha the mean alpha of the 7 x 7 block of the picture
// ending at that pixel (outside counts as transparent), capped at 225.
QImage shadowImage(const QImage &picture);

// Draws the shadow and then (unless shadowOnly) the picture itself, both
// with their upper left corner at (x, y).
void drawShadowedPixmap(QPainter *painter, const QPixmap &pixmap, int x, int y, bool shadowOnly);

// The same with the picture's shadow made beforehand by shadowImage.
void drawShadowedPixmap(QPainter *painter, const QPixmap &pixmap, const QImage &shadow, int x, int y,
                        bool shadowOnly);
