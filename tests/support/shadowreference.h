#pragma once

// The drop shadow computed the slow, literal way: every shadow pixel weighs
// the 49 pixels of its window one by one, read with QImage::pixel. The tests
// hold the fast running-sum version against it, and the benchmark measures
// what the running sums save.

#include "shadow.h"

#include <QImage>

#include <algorithm>
#include <array>

inline QImage referenceShadowImage(const QImage &picture)
{
    const int width = picture.width();
    const int height = picture.height();
    QImage shadow(width + 6, height + 6, QImage::Format_ARGB32);

    double weightSum = 0;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            weightSum += filter[i * 9 + j];

    for (int y = 0; y < shadow.height(); ++y) {
        for (int x = 0; x < shadow.width(); ++x) {
            int total = 0;
            for (int i = 0; i < 7; ++i) {
                for (int j = 0; j < 7; ++j) {
                    const int sx = x - 6 + i;
                    const int sy = y - 6 + j;
                    const double weight = filter[i * 9 + j];
                    const bool outside = sx < 0 || sy < 0 || sx >= width || sy >= height;
                    const int alpha = outside ? 0 : qAlpha(picture.pixel(sx, sy));
                    total += int((255 - alpha) * weight);
                }
            }
            const int average = int(total / weightSum);
            const int alpha = std::clamp(255 - average, 0, 225);
            shadow.setPixel(x, y, (uint(alpha) << 24) | 0x808080u);
        }
    }
    return shadow;
}

// The shadow alpha at shadow pixel (x, y) of an opaque picture of width x
// height, at least 6 x 6 pixels, written out band by band. When n of the 49
// pixels of a window lie on the picture the alpha is
// 255 - floor(255 * (49 - n) / 49), capped at 225: 6 of 7 columns give 219,
// 1 of 7 gives 37, 6 x 6 of 49 give 188 and a single pixel gives 6.
inline int opaqueShadowAlpha(int x, int y, int width, int height)
{
    // Outside the picture, from its right (bottom) edge outward.
    static constexpr std::array<int, 6> strip{219, 183, 146, 110, 73, 37};
    // Inside the picture along its left (top) edge, x = 0 to 5.
    static constexpr std::array<int, 6> edge{37, 73, 110, 146, 183, 219};
    // Below and right of the picture, rows height to height + 5.
    static constexpr int corner[6][6] = {
        {188, 157, 125, 94, 63, 32},
        {157, 131, 105, 79, 53, 27},
        {125, 105, 84, 63, 42, 21},
        {94, 79, 63, 47, 32, 16},
        {63, 53, 42, 32, 21, 11},
        {32, 27, 21, 16, 11, 6},
    };
    enum Band { Leading, Middle, Trailing };
    const auto band = [](int at, int size) { return at < 6 ? Leading : at < size ? Middle : Trailing; };
    const Band across = band(x, width);
    const Band down = band(y, height);

    if (across == Middle && down == Middle)
        return 225;
    if (down == Middle)
        return across == Trailing ? strip[x - width] : edge[x];
    if (across == Middle)
        return down == Trailing ? strip[y - height] : edge[y];
    // The corner blocks: corner holds the one below and right of the picture.
    // The others mirror it: at x < 6 a window covers x + 1 of the picture's
    // columns, as many as at width + 5 - x, past its right edge; rows alike.
    const int row = down == Trailing ? y - height : 5 - y;
    const int column = across == Trailing ? x - width : 5 - x;
    return corner[row][column];
}
