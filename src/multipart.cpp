#include "multipart.h"

#include <QUuid>

namespace {
enum class Kind { Image, EmptyFile, Text };

struct FormField {
    const char *name;
    Kind kind;
    const char *value;
};

// The host's upload form, in the order the host reads it.
constexpr FormField formFields[] = {
    {"file_0", Kind::Image, ""},    {"file_1", Kind::EmptyFile, ""}, {"uptype", Kind::Text, "file"},
    {"maxId", Kind::Text, ""},      {"url", Kind::Text, ""},         {"maxNumber", Kind::Text, "2"},
};

// QString::toLatin1 gives '?' for what Latin-1 cannot hold, one per UTF-16 unit.
QByteArray bytes(const QString &text)
{
    return text.toLatin1();
}
} // namespace

QString newBoundary()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray multipartBody(const QString &boundary, const QByteArray &data, const QString &fileName,
                         const QString &contentType)
{
    const QByteArray delimiter = "--" + bytes(boundary);
    QByteArray body;
    for (const FormField &field : formFields) {
        body += delimiter + "\r\nContent-Disposition: form-data; name=\"" + field.name + '"';
        switch (field.kind) {
        case Kind::Image:
            body += "; filename=\"" + bytes(fileName) + "\"\r\nContent-Type: " + bytes(contentType)
                + "\r\n\r\n" + data;
            break;
        case Kind::EmptyFile:
            body += "; filename=\"\"\r\nContent-Type: application/octet-stream\r\n\r\n";
            break;
        case Kind::Text:
            body += QByteArray("\r\n\r\n") + field.value;
            break;
        }
        body += "\r\n";
    }
    body += delimiter + "--\r\n";
    return body;
}
