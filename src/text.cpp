#include "text.h"

#include <QByteArray>

QString latin1UpToNul(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), qstrnlen(bytes.constData(), bytes.size()));
}
