#include "moviepath.h"

#include <QRegularExpression>

namespace {
QString fromHere(const QString &path)
{
    return QStringLiteral("./") + path;
}
} // namespace

QString pathForMediainfo(const QString &path)
{
    // Leaves every name without "://" as it is: there each colon is
    // followed by one slash at most.
    static const QRegularExpression slashesAfterColon(QStringLiteral(":/+"));
    QString spelt = path;
    spelt.replace(slashesAfterColon, QStringLiteral(":/"));
    return spelt.startsWith(u'-') ? fromHere(spelt) : spelt;
}

QString pathForFfmpeg(const QString &path)
{
    static const QRegularExpression protocolLike(QStringLiteral("^(?:[A-Za-z0-9+.-]*:|subfile,.*:)"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    return path == u"-" || protocolLike.match(path).hasMatch() ? fromHere(path) : path;
}

QString pathOnDisk(const QString &path)
{
    return path.startsWith(u':') ? fromHere(path) : path;
}
