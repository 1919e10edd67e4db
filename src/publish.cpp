#include "publish.h"

#include "debugline.h"
#include "hosts.h"
#include "network.h"
#include "record.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressDialog>
#include <QUrl>

namespace {
const QString splitter = QStringLiteral("{splitter}");

QString siteAddress(const char *path)
{
    return QStringLiteral("http://%1%2").arg(QLatin1String(publishHost), QLatin1String(path));
}

QtMessageHandler otherMessages = nullptr;

// Qt 6 also reports a missing browser on standard error by itself; the box
// that follows tells the user already, with the address to open by hand.
bool openInBrowser(const QUrl &url)
{
    otherMessages = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (!message.startsWith(u"Unable to detect a web browser"))
                otherMessages(type, context, message);
        });
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(otherMessages);
    return opened;
}
} // namespace

FormValues formValues(const QList<File> &records, const QStringList &screenshotUrls)
{
    FormValues values;
    for (const QString &url : screenshotUrls)
        values.sc += url + u';';
    for (const File &record : records) {
        values.mi += record.mediaInfo + splitter;
        values.th += record.thumbnailUrl + u';';
        if (values.fn.isEmpty())
            values.fn = record.baseName;
        if (values.id.isEmpty())
            values.id = record.fileHash;
    }
    if (values.mi.endsWith(splitter))
        values.mi.chop(splitter.size());
    if (values.th.endsWith(u';'))
        values.th.chop(1);
    return values;
}

QByteArray formBody(const FormValues &values)
{
    return "mi=" + QUrl::toPercentEncoding(values.mi) + "&th=" + QUrl::toPercentEncoding(values.th)
        + "&fn=" + QUrl::toPercentEncoding(values.fn) + "&sc=" + QUrl::toPercentEncoding(values.sc)
        + "&id=" + values.id.toLatin1();
}

QString releasePageUrl(const QString &id)
{
    return siteAddress("/generator/?id=") + id;
}

std::optional<Stop> publish(const QList<File> &records, const QStringList &screenshotUrls,
                            const QProgressDialog &progress)
{
    const FormValues values = formValues(records, screenshotUrls);
    const QByteArray body = formBody(values);

    QNetworkAccessManager manager;
    // The site's answer is not looked at: the release page is opened in any case.
    QNetworkReply *reply = manager.post(
        postRequest(QUrl(siteAddress("/generator/prepare.php")), "application/x-www-form-urlencoded",
                    body.size()),
        body);
    waitForReply(reply);
    if (progress.wasCanceled())
        return Stop::Cancelled;

    const QString finalUrl = releasePageUrl(values.id);
    writeDebugLine(debugStringItem(QStringLiteral("Final url: ") + finalUrl));
    if (!openInBrowser(QUrl(finalUrl)))
        QMessageBox::warning(nullptr, QStringLiteral("Blad"),
                             QStringLiteral("Nie udalo sie otworzyc przegladarki, przejdz pod ten adres: ")
                                 + finalUrl,
                             QMessageBox::Ok, QMessageBox::NoButton);
    return std::nullopt;
}
