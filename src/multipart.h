#pragma once

#include <QByteArray>
#include <QString>

// A fresh version-4 UUID in its 36-character text form, without braces.
QString newBoundary();

// The image host's upload form as one multipart/form-data body: the image as
// file_0 under fileName and contentType, an empty file_1, and the fields
// uptype=file, maxId, url and maxNumber=2, in that order. Texts go in as
// Latin-1 (0x3F for what it cannot hold); data goes in unchanged.
QByteArray multipartBody(const QString &boundary, const QByteArray &data, const QString &fileName,
                         const QString &contentType);
