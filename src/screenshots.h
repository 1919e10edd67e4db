#pragma once

#include "stop.h"

#include <QList>
#include <QPixmap>
#include <QStringList>

#include <optional>

class ImgUploader;
class QProgressDialog;

inline constexpr int screenshotCount = 3;

// Uploads three different candidates of the pool, drawn at random, as JPEG;
// their links (empty where the host gave none) go to urls in upload order.
// The pool must hold at least three candidates.
std::optional<Stop> uploadScreenshots(const QList<QPixmap> &pool, ImgUploader &uploader,
                                      const QProgressDialog &progress, QStringList &urls);
