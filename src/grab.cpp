#include "grab.h"

#include "moviepath.h"
#include "program.h"
#include "progress.h"
#include "readabletime.h"

#include <QMessageBox>
#include <QProgressDialog>

#include <charconv>

void addGrab(Frames &frames, const QByteArray &output)
{
    const QPixmap picture = decodedFrame(output);
    frames.grabbed.append(output);
    frames.pictures.append(picture);
    if (picture.width() > 0 && picture.height() > 0)
        frames.size = picture.size();
    frames.cells.append(preparedCell(picture, thumbSize(frames.size)));
}

QPixmap decodedFrame(const QByteArray &grabbed)
{
    QPixmap picture;
    picture.loadFromData(grabbed);
    return picture;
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
