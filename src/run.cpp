#include "run.h"

#include "checksumreader.h"
#include "grab.h"
#include "imagebytes.h"
#include "imguploader.h"
#include "moviepath.h"
#include "probe.h"
#include "progress.h"
#include "publish.h"
#include "random.h"
#include "record.h"
#include "screenshots.h"
#include "sheet.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

namespace {
constexpr int screenshotCandidatesPerMovie = 5;

const QString movieFilter = QStringLiteral(
    "Filmy (*.avi *.wmv *.mkv *.mp4 *.mpg *.mov *.rmvb *.webm *.flv *.asf *.m4v *.3gp *.mpeg *.rmv *.rm *.ogg)");

void setUpProgressDialog(QProgressDialog &progress)
{
    progress.setWindowTitle(progress.labelText());
    progress.setWindowModality(Qt::WindowModal);
    progress.resize(500, -1);
    progress.setVisible(true);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    // QCoreApplication::quit() does nothing while the main loop is not
    // running, and it never runs here; exit() ends whichever wait is running.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, &QProgressDialog::reject);
    QObject::connect(&progress, &QProgressDialog::canceled, qApp, [] { QCoreApplication::exit(1); });
}

int exitStatus(Stop stop)
{
    if (stop == Stop::ProgramFailed)
        return 0;
    QCoreApplication::exit(1);
    return 1;
}

// The movies named on the command line, else those chosen in a file dialog.
QStringList chooseMovies()
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        return arguments.mid(1);
    return QFileDialog::getOpenFileNames(nullptr, QStringLiteral("Wybierz pliki"), QString(), movieFilter);
}
} // namespace

int run()
{
    QApplication::setStyle(QStringLiteral("Cleanlooks"));
    seedRandom(unsigned(QDateTime::currentSecsSinceEpoch()));

    const QStringList moviePaths = chooseMovies();
    if (moviePaths.isEmpty())
        return 0;

    QList<File> fileList;
    QProgressDialog progress(QStringLiteral("Generowanie miniaturek..."), QStringLiteral("Anuluj"), 1, grabCount);
    setUpProgressDialog(progress);
    ImgUploader uploader(&progress);
    QList<QByteArray> screenshotPool;
    const StepReport step = [&progress](int value, const QString &label) {
        return showStep(progress, value, label);
    };

    for (const QString &path : moviePaths) {
        if (!QFile::exists(pathOnDisk(path)))
            continue;
        File record;

        // The identifier's 10 MiB are read while the outside programs run.
        ChecksumReader checksumReader(path);
        double grabInterval = 0;
        if (const auto stop = probeMovie(path, record, grabInterval))
            return exitStatus(*stop);

        Frames frames;
        if (const auto stop = grabFrames(path, grabInterval, progress, frames))
            return exitStatus(*stop);
        screenshotPool += frames.grabbed.first(screenshotCandidatesPerMovie);

        QImage sheet;
        if (const auto stop = drawSheet(frames, grabInterval, step, sheet))
            return exitStatus(*stop);
        const QByteArray png = encodedImage(sheet, "PNG");

        if (const auto stop = checksumReader.waitKeepingDialogLive(progress, record.fileHash))
            return exitStatus(*stop);
        record.thumbnailUrl = uploader.Upload(png, QStringLiteral("thumbs.png"), QStringLiteral("image/png"),
                                              QStringLiteral("Wysylanie miniaturek..."));
        if (progress.wasCanceled())
            return exitStatus(Stop::Cancelled);
        record.baseName = QFileInfo(path).completeBaseName();
        fileList.append(record);
    }

    // With no movie processed there is nothing to show in screenshots or to publish.
    if (!fileList.isEmpty()) {
        QStringList screenshotUrls;
        if (const auto stop = uploadScreenshots(screenshotPool, uploader, progress, screenshotUrls))
            return exitStatus(*stop);
        if (const auto stop = publish(fileList, screenshotUrls, progress))
            return exitStatus(*stop);
    }
    progress.close();
    return 0;
}
