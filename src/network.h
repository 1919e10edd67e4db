#pragma once

#include <QByteArray>
#include <QNetworkRequest>

class QNetworkReply;
class QUrl;

// A POST request with the body's type and length. Redirects are never
// followed: an answer is read as the page it is, whatever its status.
QNetworkRequest postRequest(const QUrl &url, const QByteArray &contentType, qsizetype length);

// Waits in a nested event loop until the reply finishes or fails, or the
// application is told to exit (a cancel).
void waitForReply(QNetworkReply *reply);
