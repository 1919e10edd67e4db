#pragma once

#include <QByteArray>

class QImage;
class QPixmap;

// The image encoded in memory ("PNG", "JPG") at the writer's default quality;
// whatever the writer produced, possibly nothing.
QByteArray encodedImage(const QImage &image, const char *format);

// A grab's output as a picture, its format read from the data; a null
// picture when it does not decode (nothing delivered, say).
QPixmap decodedFrame(const QByteArray &grabbed);
