#include "probe.h"

#include "moviepath.h"
#include "program.h"
#include "record.h"
#include "text.h"

#include <QRegularExpression>

namespace {
constexpr double secondsAfterLastGrab = 120;
constexpr int intervals = 9;
} // namespace

double parseDuration(const QString &probeText)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(Duration: ([0-9]{2}):([0-9]{2}):([0-9]{2})(\.[0-9]+)?)"));
    const QRegularExpressionMatch match = pattern.match(probeText);
    if (!match.hasMatch())
        return 0;
    const int wholeSeconds = match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60
        + match.captured(3).toInt();
    const float fraction = match.captured(4).isEmpty() ? 0.0f : match.captured(4).toFloat();
    return wholeSeconds + double(fraction);
}

double grabIntervalFor(double duration)
{
    return (duration - secondsAfterLastGrab) / intervals;
}

std::optional<Stop> probeMovie(const QString &path, File &record, double &grabInterval)
{
    const auto mediaInfo = runProgram(QStringLiteral("./mediainfo"), {pathForMediainfo(path)},
                                      QStringLiteral("Could not start mediainfo"));
    if (!mediaInfo)
        return Stop::ProgramFailed;
    record.mediaInfo = latin1UpToNul(mediaInfo->standardOutput);

    const auto probe = runProgram(QStringLiteral("./ffmpeg"), {QStringLiteral("-i"), pathForFfmpeg(path)},
                                  QStringLiteral("Could not start ffmpeg"));
    if (!probe)
        return Stop::ProgramFailed;
    grabInterval = grabIntervalFor(parseDuration(latin1UpToNul(probe->standardError)));
    return std::nullopt;
}
