#include "shadow.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

namespace {
constexpr int window = 7;
constexpr int reach = window - 1; // how far the shadow extends beyond the picture
constexpr int opaqueCap = 225;    // the shadow never hides what lies beneath it

constexpr double weightSum = [] {
    double sum = 0;
    for (int i = 0; i < window; ++i)
        for (int j = 0; j < window; ++j)
            sum += filter[i * 9 + j];
    return sum;
}();

constexpr bool windowWeightsAreOne = [] {
    for (int i = 0; i < window; ++i)
        for (int j = 0; j < window; ++j)
            if (filter[i * 9 + j] != 1.0)
                return false;
    return true;
}();

// With every weight 1 each window term is a whole transparency, so a window's
// total is 49 * 255 less the alpha it covers, and running sums give exactly
// what the pixel-by-pixel weighting would.
static_assert(windowWeightsAreOne, "the running sums below assume a box filter");
} // namespace

QImage shadowImage(const QImage &picture)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = source.width();
    const int height = source.height();
    const int shadowWidth = width + reach;
    QImage shadow(shadowWidth, height + reach, QImage::Format_ARGB32);

    // alphaAcross[y][X]: alpha of source row y summed over columns X - 6 .. X.
    std::vector<int> alphaAcross(std::size_t(shadowWidth) * height);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        int *sums = alphaAcross.data() + std::size_t(y) * shadowWidth;
        int sum = 0;
        for (int x = 0; x < shadowWidth; ++x) {
            if (x < width)
                sum += qAlpha(line[x]);
            if (x >= window && x - window < width)
                sum -= qAlpha(line[x - window]);
            sums[x] = sum;
        }
    }

    // windowAlpha[X]: alpha of the 7 x 7 block ending at (X, Y), slid down row by row.
    std::vector<int> windowAlpha(shadowWidth, 0);
    for (int y = 0; y < shadow.height(); ++y) {
        if (y < height) {
            const int *entering = alphaAcross.data() + std::size_t(y) * shadowWidth;
            for (int x = 0; x < shadowWidth; ++x)
                windowAlpha[x] += entering[x];
        }
        if (y >= window && y - window < height) {
            const int *leaving = alphaAcross.data() + std::size_t(y - window) * shadowWidth;
            for (int x = 0; x < shadowWidth; ++x)
                windowAlpha[x] -= leaving[x];
        }
        auto *out = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < shadowWidth; ++x) {
            const int transparency = window * window * 255 - windowAlpha[x];
            const int mean = int(transparency / weightSum);
            out[x] = qRgba(128, 128, 128, std::clamp(255 - mean, 0, opaqueCap));
        }
    }
    return shadow;
}

void drawShadowedPixmap(QPainter *painter, const QPixmap &pixmap, int x, int y, bool shadowOnly)
{
    drawShadowedPixmap(painter, pixmap, shadowImage(pixmap.toImage()), x, y, shadowOnly);
}

void drawShadowedPixmap(QPainter *painter, const QPixmap &pixmap, const QImage &shadow, int x, int y,
                        bool shadowOnly)
{
    painter->drawImage(QPointF(x, y), shadow);
    if (!shadowOnly)
        painter->drawPixmap(QPointF(x, y), pixmap);
}
