#include "encode.h"

#include <QBuffer>
#include <QImage>

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, -1);
    return bytes;
}
