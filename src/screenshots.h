#pragma once

#include "stop.h"

#include <QList>
#include <QByteArray>
#include <QStringList>

#include <optional>

class ImgUploader;
class QProgressDialog;

inline constexpr int screenshotCount = 3;

// Uploads three different candidates of the pool (grabs as ffmpeg delivered
// them), drawn at random, as JPEG; their links (empty where the host gave
// none) go to urls in upload order. The pool must hold at least three
// candidates.
std::optional<Stop> uploadScreenshots(const QList<QByteArray> &pool, ImgUploader &uploader,
                                      const QProgressDialog &progress, QStringList &urls);
