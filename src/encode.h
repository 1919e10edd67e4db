#pragma once

#include <QByteArray>

class QImage;

// The image encoded in memory ("PNG", "JPG") at the writer's default quality;
// whatever the writer produced, possibly nothing.
QByteArray encodedImage(const QImage &image, const char *format);
