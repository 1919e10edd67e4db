#include "imagebytes.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, -1);
    return bytes;
}

QPixmap decodedFrame(const QByteArray &grabbed)
{
    QPixmap picture;
    picture.loadFromData(grabbed);
    return picture;
}
