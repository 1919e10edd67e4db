#include "debugline.h"

#include <QDebug>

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
    qDebug("%s", qUtf8Printable(line));
}
