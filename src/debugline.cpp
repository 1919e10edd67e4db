#include "debugline.h"

#include <QByteArray>

#include <cstdio>

QString debugTextItem(const QString &text)
{
    return text + u' ';
}

QString debugStringItem(const QString &text)
{
    return u'"' + text + u'"' + u' ';
}

void writeDebugLine(const QString &line)
{
    // Not through Qt's message handler: logging rules (a distribution's
    // qtlogging.ini, QT_LOGGING_RULES) may drop debug output and
    // QT_MESSAGE_PATTERN may reshape it, and scripts read these lines as
    // they are.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
