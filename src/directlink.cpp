#include "directlink.h"

#include <QRegularExpression>

QString extractDirectLink(const QString &page)
{
    // The whitespace of the page as the host has always been read: the ASCII
    // blanks and the no-break space (0xA0), but not NEL (0x85).
    static const QRegularExpression pattern(
        QStringLiteral(R"re(value="([^"]*)">[\t\n\x{0B}\f\r \x{A0}]+Direct link to image)re"));
    QString link = pattern.match(page).captured(1);
    if (link.isNull())
        link = QStringLiteral("");
    return link;
}
