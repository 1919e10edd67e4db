#include "network.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QUrl>

QNetworkRequest postRequest(const QUrl &url, const QByteArray &contentType, qsizetype length)
{
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, int(length));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void waitForReply(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}
