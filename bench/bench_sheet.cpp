// How long the drop shadow and a whole thumbnail sheet take.
//
// BM_shadow_direct weighs every pixel of a 333 x 187 cell's shadow window by
// window; BM_shadow_fast is the running-sum version the sheet uses. BM_sheet
// draws the nine cells of 1280 x 720 frames and encodes the sheet as PNG, the
// frames filed as the tool files each grab, cells prepared, so it times what
// is left once the last grab is in. After the benchmarks the program times
// the same work once more itself and prints the figures and the direct/fast
// ratio on lines of their own.
//
// --frames=DIR draws the sheet from the JPEG frames DIR/1.jpg to DIR/9.jpg
// (as ffmpeg grabs them) instead of the built-in frames; how long the PNG
// encoding takes depends much on what the frames show.

#include "grab.h"
#include "imagebytes.h"
#include "shadow.h"
#include "shadowreference.h"
#include "sheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace {
QString framesDirectory; // empty: the built-in frames

// An opaque picture the size of a sheet cell.
QImage cellPicture()
{
    QImage picture(333, 187, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y, (x + y) % 256));
    return picture;
}

// Nine grabs as ffmpeg delivered them.
QList<QByteArray> grabbedFrames()
{
    QList<QByteArray> grabs;
    for (int k = 1; k <= 9; ++k) {
        QFile file(QDir(framesDirectory).filePath(QStringLiteral("%1.jpg").arg(k)));
        if (!file.open(QIODevice::ReadOnly) || decodedFrame(file.peek(file.size())).isNull())
            qFatal("cannot read the frame %s", qPrintable(file.fileName()));
        grabs.append(file.readAll());
    }
    return grabs;
}

// Nine frames with the smooth areas, edges and grain of video, each its own,
// as JPEG grabs.
QList<QByteArray> generatedFrames()
{
    std::mt19937 random(2024);
    QList<QByteArray> grabs;
    for (int k = 0; k < 9; ++k) {
        QImage frame(1280, 720, QImage::Format_RGB32);
        for (int y = 0; y < frame.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                const int grain = int(random() % 9) - 4;
                line[x] = qRgb(qBound(0, x / 5 + grain, 255), qBound(0, y / 3 + 20 * k + grain, 255),
                               qBound(0, 128 + grain, 255));
            }
        }
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int shape = 0; shape < 12; ++shape) {
            painter.setBrush(QColor::fromHsv(int(random() % 360), 200, 220));
            painter.drawEllipse(int(random() % 1180), int(random() % 620), 40 + int(random() % 200),
                                40 + int(random() % 200));
        }
        painter.end();
        grabs.append(encodedImage(frame, "JPG"));
    }
    return grabs;
}

// The nine grabs filed as the tool files them, each cell prepared.
Frames movieFrames()
{
    Frames frames;
    for (const QByteArray &grab : framesDirectory.isEmpty() ? generatedFrames() : grabbedFrames())
        addGrab(frames, grab);
    return frames;
}

QByteArray sheetPng(const Frames &frames)
{
    QImage sheet;
    drawSheet(frames, 53.333333333333336, [](int, const QString &) { return true; }, sheet);
    return encodedImage(sheet, "PNG");
}

void BM_shadow_direct(benchmark::State &state)
{
    const QImage picture = cellPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(referenceShadowImage(picture));
}

void BM_shadow_fast(benchmark::State &state)
{
    const QImage picture = cellPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(shadowImage(picture));
}

void BM_sheet(benchmark::State &state)
{
    const Frames frames = movieFrames();
    for (auto _ : state)
        benchmark::DoNotOptimize(sheetPng(frames));
}

BENCHMARK(BM_shadow_direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_shadow_fast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sheet)->Unit(benchmark::kMillisecond);

// Milliseconds per call of `work`, over `runs` calls after one to warm up.
template <typename Work>
double millisecondsPerRun(Work work, int runs)
{
    work();
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < runs; ++run)
        work();
    return timer.nsecsElapsed() / 1e6 / runs;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // Our one option, taken out before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            framesDirectory = QString::fromLocal8Bit(argv[i] + 9);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The sheet first: the shadows are then timed with the allocator in the
    // state that drawing a sheet leaves it in, where the frames' large blocks
    // have made malloc keep memory instead of handing it back to the system
    // after every shadow. Timed alone in a fresh process, every shadow pays
    // for faulting its buffers in anew.
    const QImage picture = cellPicture();
    const Frames frames = movieFrames();
    const double sheet = millisecondsPerRun([&] { benchmark::DoNotOptimize(sheetPng(frames)); }, 5);
    const double direct = millisecondsPerRun([&] { benchmark::DoNotOptimize(referenceShadowImage(picture)); }, 10);
    const double fast = millisecondsPerRun([&] { benchmark::DoNotOptimize(shadowImage(picture)); }, 300);
    std::printf("shadow of a 333x187 cell: direct %.3f ms, fast %.3f ms\n", direct, fast);
    std::printf("ratio direct/fast: %.1f (goal: at least 20)\n", direct / fast);
    std::printf("sheet of nine %dx%d %s frames with PNG: %.1f ms (%lld bytes of PNG)\n", frames.size.width(),
                frames.size.height(), framesDirectory.isEmpty() ? "built-in" : "grabbed", sheet,
                static_cast<long long>(sheetPng(frames).size()));
    return 0;
}
