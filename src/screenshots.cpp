#include "screenshots.h"

#include "imagebytes.h"
#include "imguploader.h"
#include "random.h"

#include <QProgressDialog>

namespace {
// Names and labels count the uploads, not the draws.
QString screenshotFileName(int uploaded)
{
    return QStringLiteral("scr%1.jpg").arg(uploaded);
}

QString screenshotLabel(int uploaded)
{
    return QStringLiteral("Wysylanie zrzutu %1/3...").arg(uploaded + 1);
}
} // namespace

std::optional<Stop> uploadScreenshots(const QList<QByteArray> &pool, ImgUploader &uploader,
                                      const QProgressDialog &progress, QStringList &urls)
{
    QList<int> usedIndexes;
    while (urls.size() < screenshotCount) {
        // The upper bound is exclusive, so every candidate, the last one too, can be drawn.
        const int index = Random(0, int(pool.size()));
        if (usedIndexes.contains(index))
            continue;
        usedIndexes.append(index);

        // Only the drawn candidates are ever decoded: a run over a whole
        // season keeps five compressed grabs per movie, not five pictures.
        const QByteArray jpegData = encodedImage(decodedFrame(pool.at(index)).toImage(), "JPG");
        urls.append(uploader.Upload(jpegData, screenshotFileName(int(urls.size())),
                                    QStringLiteral("image/jpeg"), screenshotLabel(int(urls.size()))));
        if (progress.wasCanceled())
            return Stop::Cancelled;
    }
    return std::nullopt;
}
