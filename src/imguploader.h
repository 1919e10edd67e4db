#pragma once

#include <QObject>
#include <QString>

class QByteArray;
class QProgressDialog;

// The upload progress in percent, truncated; -2147483648 when there is no
// valid percentage (nothing to send, or a quotient beyond 32 bits).
int progressPercent(qint64 sent, qint64 total);

// Sends images to the image host, one multipart upload at a time, showing the
// upload's progress in the run's progress dialog.
class ImgUploader : public QObject
{
    Q_OBJECT

public:
    explicit ImgUploader(QProgressDialog *progressDialog);

    // Uploads one image and returns its direct link, or an empty string when
    // the host's answer holds none.
    QString Upload(const QByteArray &data, const QString &fileName, const QString &contentType,
                   const QString &label);

private slots:
    void progress(qint64 sent, qint64 total);

private:
    QProgressDialog *progressDialog; // not owned: the dialog outlives the uploader
    QString labelText;
};
