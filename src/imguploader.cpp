#include "imguploader.h"

#include "directlink.h"
#include "hosts.h"
#include "multipart.h"
#include "network.h"
#include "text.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressDialog>
#include <QUrl>

#include <cmath>
#include <limits>

int progressPercent(qint64 sent, qint64 total)
{
    // 64 significant bits hold sent * 100 exactly for any upload size.
    const long double quotient = std::trunc((long double)sent * 100 / total);
    if (!std::isfinite(quotient) || quotient < std::numeric_limits<int>::min()
        || quotient > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::min();
    return int(quotient);
}

ImgUploader::ImgUploader(QProgressDialog *progressDialog)
    : progressDialog(progressDialog)
{
}

QString ImgUploader::Upload(const QByteArray &data, const QString &fileName,
                            const QString &contentType, const QString &label)
{
    labelText = label;
    const QString boundary = newBoundary();
    const QByteArray uploadBody = multipartBody(boundary, data, fileName, contentType);

    QNetworkAccessManager manager;
    const QUrl address(QStringLiteral("http://%1/up.php").arg(QLatin1String(imageHost)));
    QNetworkReply *reply = manager.post(
        postRequest(address, "multipart/form-data; boundary=" + boundary.toLatin1(), uploadBody.size()),
        uploadBody);
    progressDialog->setMaximum(100);
    progressDialog->setMinimum(0);
    // The slot sets the dialog's value, which processes events. Doing that
    // inside the reply's own signal upsets Qt's upload bookkeeping: the next
    // chunk, or the resend after the host closed the connection, is never
    // written and the wait never ends. So the reports are queued and shown
    // from the wait's own event loop.
    connect(reply, &QNetworkReply::uploadProgress, this, &ImgUploader::progress, Qt::QueuedConnection);
    waitForReply(reply);
    // Reports still queued belong to this upload: show them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    const QString link = extractDirectLink(latin1UpToNul(reply->readAll()));
    // Deleting the reply now abandons a transfer that a cancel interrupted.
    delete reply;
    // No report of this upload may reach the dialog after it.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    return link;
}

void ImgUploader::progress(qint64 sent, qint64 total)
{
    progressDialog->setValue(progressPercent(sent, total));
    progressDialog->setLabelText(labelText);
    if (progressDialog->wasCanceled())
        QCoreApplication::exit(1);
}
