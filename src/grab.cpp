#include "grab.h"

#include "imagebytes.h"
#include "moviepath.h"
#include "program.h"
#include "progress.h"
#include "readabletime.h"
#include "sheet.h"

#include <QMessageBox>
#include <QProgressDialog>

#include <charconv>

namespace {
// A prepared cell keeps about eight bytes per pixel (the scaled picture and
// its shadow), so nine of up to 333 x 1024 pixels hold about 25 MB beside
// the sheet. The cells of very thin frames, up to 333 x 9999, would double
// the run's peak; those are left to the drawing, which makes one at a time.
constexpr qint64 largestCellPreparedAhead = 333 * 1024;
} // namespace

void addGrab(Frames &frames, const QByteArray &output)
{
    const QPixmap picture = decodedFrame(output);
    frames.grabbed.append(output);
    frames.pictures.append(picture);
    if (picture.width() > 0 && picture.height() > 0)
        frames.size = picture.size();
    const QSize cellSize = thumbSize(frames.size);
    const bool prepareAhead = qint64(cellSize.width()) * cellSize.height() <= largestCellPreparedAhead;
    frames.cells.append(prepareAhead ? preparedCell(picture, cellSize) : PreparedCell());
}

QString seekTimeText(double seconds)
{
    // std::to_chars ignores the locale that QApplication installs with
    // setlocale(), so a Polish desktop still gets a decimal point.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::general, 6).ptr;
    return QString::fromLatin1(text, end - text);
}

QStringList grabArguments(const QString &seekTime, const QString &moviePath)
{
    // -ss before -i seeks the input, so ffmpeg decodes from the nearest key frame only.
    return {QStringLiteral("-ss"), seekTime,
            QStringLiteral("-i"), pathForFfmpeg(moviePath),
            QStringLiteral("-f"), QStringLiteral("mjpeg"),
            QStringLiteral("-vframes"), QStringLiteral("1"),
            QStringLiteral("-y"), QStringLiteral("-an"), QStringLiteral("pipe:1")};
}

QString grabLabel(int grab, double seconds)
{
    return QStringLiteral("Generowanie miniaturki %1/%2 (%3)...")
        .arg(QString::number(grab), QString::number(grabCount), ReadableTime(float(seconds)));
}

std::optional<Stop> grabFrames(const QString &path, double grabInterval, QProgressDialog &progress,
                               Frames &frames)
{
    progress.setRange(1, grabCount);
    // Each grab's picture is decoded and prepared while ffmpeg works on the next one.
    std::optional<QByteArray> undecoded;
    const auto decodeWaiting = [&] {
        if (undecoded)
            addGrab(frames, *undecoded);
        undecoded.reset();
    };
    for (int grab = 1; grab <= grabCount; ++grab) {
        const double seconds = grab * grabInterval;
        const auto output = runProgram(QStringLiteral("./ffmpeg"), grabArguments(seekTimeText(seconds), path),
                                       {}, decodeWaiting);
        if (!output)
            return Stop::ProgramFailed;
        undecoded = output->standardOutput;

        if (!showStep(progress, grab, grabLabel(grab, seconds)))
            return Stop::Cancelled;
    }
    decodeWaiting();

    if (frames.size.width() <= 0 || frames.size.height() <= 0)
        QMessageBox::warning(nullptr, QStringLiteral("Blad"),
                             QStringLiteral("Nie mozna utworzyc miniaturek!"), QMessageBox::Ok,
                             QMessageBox::NoButton);
    return std::nullopt;
}
