// The drop shadow: its alpha values, its gray, and how it is drawn under the picture.

#include "shadow.h"
#include "shadowreference.h"

#include <QPainter>
#include <QPixmap>
#include <QtTest>

#include <cmath>
#include <random>

namespace {
QImage filled(QSize size, QRgb argb, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, format);
    image.fill(QColor::fromRgba(argb));
    return image;
}

// Alpha noise with a fixed seed, colour noise too so only the alpha can matter.
QImage noise(QSize size, unsigned seed)
{
    std::mt19937 random(seed);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random());
    return image;
}

QImage gradient(QSize size, int dx, int dy)
{
    QImage image(size, QImage::Format_ARGB32);
    const int span = std::max(1, dx * (size.width() - 1) + dy * (size.height() - 1));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(10, 200, 30, 255 * (dx * x + dy * y) / span));
    return image;
}

// An opaque picture with transparent holes: a rectangle, a column, single pixels.
QImage holes()
{
    QImage image = filled(QSize(40, 30), qRgba(90, 20, 160, 255));
    for (int y = 8; y < 15; ++y)
        for (int x = 5; x < 17; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    for (int y = 0; y < 30; ++y)
        image.setPixel(25, y, qRgba(90, 20, 160, 0));
    image.setPixel(0, 0, 0);
    image.setPixel(39, 29, 0);
    image.setPixel(33, 20, qRgba(90, 20, 160, 1));
    return image;
}

// Where two shadows first differ, for a readable failure.
QString firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return QStringLiteral("size or format differs: %1x%2 format %3 against %4x%5 format %6")
            .arg(actual.width()).arg(actual.height()).arg(actual.format())
            .arg(expected.width()).arg(expected.height()).arg(expected.format());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x).arg(y)
                    .arg(actual.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
    return {};
}

// The premultiplied result of layering straight-alpha colours with source over.
struct Layer {
    double red, green, blue, alpha; // alpha 0 to 1, colour 0 to 255 (straight)
};

QRgb sourceOver(std::initializer_list<Layer> bottomToTop)
{
    double r = 0, g = 0, b = 0, a = 0; // premultiplied
    for (const Layer &layer : bottomToTop) {
        r = layer.red * layer.alpha + r * (1 - layer.alpha);
        g = layer.green * layer.alpha + g * (1 - layer.alpha);
        b = layer.blue * layer.alpha + b * (1 - layer.alpha);
        a = 255 * layer.alpha + a * (1 - layer.alpha);
    }
    return qRgba(int(std::lround(r)), int(std::lround(g)), int(std::lround(b)), int(std::lround(a)));
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance
        && std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

QString hex(QRgb value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}
} // namespace

class ShadowTest : public QObject
{
    Q_OBJECT

private slots:
    void filter_everyWeightOne();

    void shadowImage_opaquePicture_alphaOfCoveredWindowPixelsCappedAt225_data();
    void shadowImage_opaquePicture_alphaOfCoveredWindowPixelsCappedAt225();
    void shadowImage_uniformPicture_uniformShadow_data();
    void shadowImage_uniformPicture_uniformShadow();
    void shadowImage_halfTransparentPicture_halfAlphaFadingOut();
    void shadowImage_anyPicture_equalsPixelByPixelWeighting_data();
    void shadowImage_anyPicture_equalsPixelByPixelWeighting();

    void drawShadowedPixmap_drawsShadowThenPicture_data();
    void drawShadowedPixmap_drawsShadowThenPicture();
    void drawShadowedPixmap_nullPixmap_changesNothing();
};

void ShadowTest::filter_everyWeightOne()
{
    QCOMPARE(filter.size(), std::size_t(81));
    for (std::size_t i = 0; i < filter.size(); ++i)
        QVERIFY2(filter[i] == 1.0, qPrintable(QStringLiteral("entry %1").arg(i)));
}

void ShadowTest::shadowImage_opaquePicture_alphaOfCoveredWindowPixelsCappedAt225_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("12x12, six edge and six middle pixels each way") << QSize(12, 12);
    QTest::newRow("20x16, wider than high") << QSize(20, 16);
    QTest::newRow("16x20, higher than wide") << QSize(16, 20);
    QTest::newRow("333x187, a sheet cell") << QSize(333, 187);
}

void ShadowTest::shadowImage_opaquePicture_alphaOfCoveredWindowPixelsCappedAt225()
{
    QFETCH(QSize, size);
    const QImage shadow = shadowImage(filled(size, qRgba(250, 10, 40, 255)));

    QCOMPARE(shadow.format(), QImage::Format_ARGB32);
    QCOMPARE(shadow.size(), size + QSize(6, 6));
    for (int y = 0; y < shadow.height(); ++y) {
        for (int x = 0; x < shadow.width(); ++x) {
            const QRgb expected = qRgba(128, 128, 128, opaqueShadowAlpha(x, y, size.width(), size.height()));
            if (shadow.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x).arg(y).arg(hex(shadow.pixel(x, y)), hex(expected))));
        }
    }
    // A few alphas written out apart from opaqueShadowAlpha, so that a helper
    // shifted by a pixel cannot pass together with the code: 219 where 6 of
    // the window's 7 columns (or rows) lie on the picture, 37 where 1 does,
    // 188 for 6 x 6 of its 49 pixels, 6 for 1, 32 for 6, and the cap of 225.
    const int w = size.width(), h = size.height();
    QCOMPARE(qAlpha(shadow.pixel(w, 8)), 219);
    QCOMPARE(qAlpha(shadow.pixel(w + 5, 8)), 37);
    QCOMPARE(qAlpha(shadow.pixel(8, h)), 219);
    QCOMPARE(qAlpha(shadow.pixel(0, 8)), 37);
    QCOMPARE(qAlpha(shadow.pixel(w, h)), 188);
    QCOMPARE(qAlpha(shadow.pixel(w + 5, 0)), 6);
    QCOMPARE(qAlpha(shadow.pixel(0, h)), 32);
    QCOMPARE(qAlpha(shadow.pixel(7, 7)), 225);
}

void ShadowTest::shadowImage_uniformPicture_uniformShadow_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QSize>("shadowSize");
    QTest::addColumn<int>("alpha");

    // One opaque pixel is 1/49 of every window that holds it.
    QTest::newRow("1x1 opaque") << filled(QSize(1, 1), qRgba(0, 0, 255, 255)) << QSize(7, 7) << 6;
    QTest::newRow("fully transparent") << filled(QSize(20, 16), qRgba(0, 0, 0, 0)) << QSize(26, 22) << 0;
    QTest::newRow("transparent with colour") << filled(QSize(13, 11), qRgba(255, 255, 255, 0))
                                             << QSize(19, 17) << 0;
    QTest::newRow("null picture") << QImage() << QSize(6, 6) << 0;
}

void ShadowTest::shadowImage_uniformPicture_uniformShadow()
{
    QFETCH(QImage, picture);
    QFETCH(QSize, shadowSize);
    QFETCH(int, alpha);

    const QImage shadow = shadowImage(picture);
    QCOMPARE(shadow.size(), shadowSize);
    for (int y = 0; y < shadow.height(); ++y)
        for (int x = 0; x < shadow.width(); ++x)
            QCOMPARE(hex(shadow.pixel(x, y)), hex(qRgba(128, 128, 128, alpha)));
}

void ShadowTest::shadowImage_halfTransparentPicture_halfAlphaFadingOut()
{
    const QImage shadow = shadowImage(filled(QSize(20, 16), qRgba(255, 0, 0, 128)));
    const int fading[6] = {110, 92, 74, 55, 37, 19};
    for (int y = 6; y < 16; ++y) {
        for (int x = 6; x < 20; ++x)
            QCOMPARE(hex(shadow.pixel(x, y)), hex(qRgba(128, 128, 128, 128)));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(hex(shadow.pixel(20 + i, y)), hex(qRgba(128, 128, 128, fading[i])));
    }
}

void ShadowTest::shadowImage_anyPicture_equalsPixelByPixelWeighting_data()
{
    QTest::addColumn<QImage>("picture");

    QTest::newRow("noise 1x1") << noise(QSize(1, 1), 1);
    QTest::newRow("noise 1x50") << noise(QSize(1, 50), 2);
    QTest::newRow("noise 50x1") << noise(QSize(50, 1), 3);
    QTest::newRow("noise 7x7") << noise(QSize(7, 7), 4);
    QTest::newRow("noise 13x11") << noise(QSize(13, 11), 5);
    QTest::newRow("noise 333x187") << noise(QSize(333, 187), 6);
    QTest::newRow("noise 2x3") << noise(QSize(2, 3), 7);
    QTest::newRow("gradient left to right") << gradient(QSize(40, 25), 1, 0);
    QTest::newRow("gradient top to bottom") << gradient(QSize(25, 40), 0, 1);
    QTest::newRow("gradient diagonal") << gradient(QSize(31, 17), 1, 1);
    QTest::newRow("opaque with holes") << holes();
    QTest::newRow("opaque 333x187") << filled(QSize(333, 187), qRgba(1, 2, 3, 255));
    // Pictures as the pixmap conversion hands them over.
    QTest::newRow("premultiplied noise")
        << noise(QSize(29, 23), 8).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("no alpha channel") << noise(QSize(17, 19), 9).convertToFormat(QImage::Format_RGB32);
    QTest::newRow("8-bit alpha only") << noise(QSize(21, 14), 10).convertToFormat(QImage::Format_Alpha8);
}

void ShadowTest::shadowImage_anyPicture_equalsPixelByPixelWeighting()
{
    QFETCH(QImage, picture);
    const QImage expected = referenceShadowImage(picture);
    const QImage actual = shadowImage(picture);
    const QString difference = firstDifference(actual, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void ShadowTest::drawShadowedPixmap_drawsShadowThenPicture_data()
{
    QTest::addColumn<bool>("shadowOnly");
    QTest::addColumn<QColor>("background");

    QTest::newRow("picture over its shadow") << false << QColor(Qt::transparent);
    QTest::newRow("shadow only") << true << QColor(Qt::transparent);
    QTest::newRow("over an opaque background") << false << QColor(255, 255, 255);
    QTest::newRow("shadow only over an opaque background") << true << QColor(0, 60, 0);
}

void ShadowTest::drawShadowedPixmap_drawsShadowThenPicture()
{
    QFETCH(bool, shadowOnly);
    QFETCH(QColor, background);

    const QSize pictureSize(20, 15);
    const QPoint at(7, 5);
    const QColor colour(200, 40, 60);
    QImage canvas(40, 32, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(background);
    {
        QPainter painter(&canvas);
        drawShadowedPixmap(&painter, QPixmap::fromImage(filled(pictureSize, colour.rgba())), at.x(), at.y(),
                           shadowOnly);
    }

    const Layer under{double(background.red()), double(background.green()), double(background.blue()),
                      background.alphaF()};
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const QPoint inShadow = QPoint(x, y) - at;
            const bool shadowed = QRect(QPoint(), pictureSize + QSize(6, 6)).contains(inShadow);
            const bool pictured = !shadowOnly && QRect(QPoint(), pictureSize).contains(inShadow);
            const double shadowAlpha = shadowed ? opaqueShadowAlpha(inShadow.x(), inShadow.y(), pictureSize.width(),
                                                                    pictureSize.height()) / 255.0
                                                : 0.0;
            const Layer picture{double(colour.red()), double(colour.green()), double(colour.blue()),
                                pictured ? 1.0 : 0.0};
            const QRgb expected = sourceOver({under, {128, 128, 128, shadowAlpha}, picture});
            const QRgb actual = reinterpret_cast<const QRgb *>(canvas.constScanLine(y))[x];
            // Premultiplied storage rounds each channel once or twice.
            if (!near(actual, expected, 1))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4 (premultiplied)")
                                     .arg(x).arg(y).arg(hex(actual), hex(expected))));
        }
    }
}

void ShadowTest::drawShadowedPixmap_nullPixmap_changesNothing()
{
    QImage canvas(30, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(10, 20, 30, 40));
    canvas.setPixel(3, 4, qRgba(100, 0, 0, 255));
    const QImage before = canvas.copy();
    {
        QPainter painter(&canvas);
        drawShadowedPixmap(&painter, QPixmap(), 2, 3, false);
    }
    QCOMPARE(canvas, before);
}

QTEST_MAIN(ShadowTest)
#include "tst_shadow.moc"
