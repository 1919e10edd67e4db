// The uploader's progress reports: the percentage arithmetic, what the slot
// does to the shared progress dialog, the range and label an upload leaves on
// it, the cancel, and the class's meta-object.

#include "hosts.h"
#include "imagebytes.h"
#include "imguploader.h"
#include "random.h"
#include "screenshots.h"

#include <QNetworkProxy>
#include <QProgressDialog>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <climits>

namespace {
constexpr int noPercentage = INT_MIN;
constexpr qint64 twoTo55 = qint64(1) << 55;
constexpr qint64 twoTo62 = qint64(1) << 62;

// The dialog as the run sets it up during an upload: range 0 to 100, no
// automatic reset or close, and some value left over from before.
struct UploadDialog {
    UploadDialog()
    {
        dialog.setAutoReset(false);
        dialog.setAutoClose(false);
        dialog.setRange(0, 100);
        dialog.setValue(leftOverValue);
        dialog.setLabelText(leftOverLabel);
    }
    static constexpr int leftOverValue = 42;
    inline static const QString leftOverLabel = QStringLiteral("Generowanie miniaturki 9/9 (00:08:00)...");
    QProgressDialog dialog;
};

bool report(ImgUploader &uploader, qint64 sent, qint64 total)
{
    return QMetaObject::invokeMethod(&uploader, "progress", Qt::DirectConnection,
                                     Q_ARG(qint64, sent), Q_ARG(qint64, total));
}

// The image host on a loopback port. The uploader reaches it as the
// application's HTTP proxy, so each request keeps the host's own name. Every
// upload is read whole and answered with the host's page, whose direct link
// counts the uploads: .../1.png for the first.
class LoopbackImageHost
{
public:
    struct Request {
        QByteArray head; // request line and headers
        QByteArray body;
    };

    LoopbackImageHost()
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] { accept(); });
        listening = server.listen(QHostAddress::LocalHost);
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.serverPort()));
    }
    ~LoopbackImageHost() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

    static QString link(qsizetype upload)
    {
        return QStringLiteral("http://%1/i/%2.png").arg(QLatin1String(imageHost)).arg(upload);
    }

    bool listening = false;
    QList<Request> requests;

private:
    void accept()
    {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &received = pending[socket];
        received += socket->readAll();
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = received.left(headEnd);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (received.size() < headEnd + 4 + length)
            return;
        requests.append({head, received.mid(headEnd + 4, length)});
        pending.remove(socket);

        const QByteArray page = "<html><body><input type=\"text\" value=\"" + link(requests.size()).toLatin1()
            + "\">\n  Direct link to image</body></html>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                      + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};

// The labels a dialog shows once each of an uploader's progress reports has
// been handled, each label once for a run of reports that leave it the same.
// The uploader handles its reports as queued calls; the filter queues a look
// at the dialog behind each one.
class LabelsShown : public QObject
{
public:
    LabelsShown(ImgUploader &uploader, const QProgressDialog &dialog)
        : dialog(dialog)
    {
        uploader.installEventFilter(this);
    }

    QStringList labels;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            QMetaObject::invokeMethod(this, [this] {
                if (labels.isEmpty() || labels.last() != dialog.labelText())
                    labels.append(dialog.labelText());
            }, Qt::QueuedConnection);
        return false;
    }

private:
    const QProgressDialog &dialog;
};
} // namespace

class UploaderTest : public QObject
{
    Q_OBJECT

private slots:
    void progressPercent_truncatesExactQuotient_data();
    void progressPercent_truncatesExactQuotient();
    void progress_setsValueInRangeAndLabel_data();
    void progress_setsValueInRangeAndLabel();
    void progress_dialogNotCancelled_leavesWaitRunning();
    void upload_leavesRange0To100ValueFullAndItsLabel();
    void uploadScreenshots_labelsCountUploadsOneToThree();
    void uploadScreenshots_drawnGrabsSentAsTheyEncodeWhenDecodedAtGrabTime();
    void metaObject_hasOnePrivateProgressSlot();
    // Last: QCoreApplication::exit marks the thread as quitting, after which
    // no nested event loop of this process runs again.
    void progress_dialogCancelled_exitsWaitWithOne();
};

void UploaderTest::progressPercent_truncatesExactQuotient_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");

    QTest::newRow("0 of 0") << qint64(0) << qint64(0) << noPercentage;
    QTest::newRow("5 of 0") << qint64(5) << qint64(0) << noPercentage;
    QTest::newRow("-5 of 0") << qint64(-5) << qint64(0) << noPercentage;
    QTest::newRow("0 of unknown (-1)") << qint64(0) << qint64(-1) << 0;
    QTest::newRow("all sent") << qint64(25733) << qint64(25733) << 100;
    QTest::newRow("1 of 3") << qint64(1) << qint64(3) << 33;
    QTest::newRow("2 of 3 truncates, not 67") << qint64(2) << qint64(3) << 66;
    QTest::newRow("999 of 1000 truncates, not 100") << qint64(999) << qint64(1000) << 99;
    QTest::newRow("1 of 200 truncates to 0") << qint64(1) << qint64(200) << 0;
    QTest::newRow("-1 of 200 truncates toward zero") << qint64(-1) << qint64(200) << 0;
    QTest::newRow("negative total") << qint64(5) << qint64(-10) << -50;
    QTest::newRow("sent above total") << qint64(200) << qint64(100) << 200;

    QTest::newRow("largest int quotient") << qint64(2147483647) << qint64(100) << INT_MAX;
    QTest::newRow("just above int") << qint64(2147483648) << qint64(100) << noPercentage;
    QTest::newRow("21474836 of 1 fits") << qint64(21474836) << qint64(1) << 2147483600;
    QTest::newRow("21474837 of 1 leaves 32 bits") << qint64(21474837) << qint64(1) << noPercentage;
    QTest::newRow("-21474836 of 1 fits") << qint64(-21474836) << qint64(1) << -2147483600;
    QTest::newRow("-21474837 of 1 leaves 32 bits") << qint64(-21474837) << qint64(1) << noPercentage;
    QTest::newRow("2^40 of 1") << (qint64(1) << 40) << qint64(1) << noPercentage;
    QTest::newRow("largest sent of 1") << LLONG_MAX << qint64(1) << noPercentage;

    // Double precision would round sent up to total and give 100.
    QTest::newRow("2^55-1 of 2^55") << twoTo55 - 1 << twoTo55 << 99;
    QTest::newRow("2^62-1 of 2^62") << twoTo62 - 1 << twoTo62 << 99;
    QTest::newRow("2^62-1 of 2^62-1") << twoTo62 - 1 << twoTo62 - 1 << 100;
    QTest::newRow("2^62+3 of 3*2^60") << twoTo62 + 3 << 3 * (qint64(1) << 60) << 133;
}

void UploaderTest::progressPercent_truncatesExactQuotient()
{
    QFETCH(qint64, sent);
    QFETCH(qint64, total);
    QFETCH(int, percent);

    QCOMPARE(progressPercent(sent, total), percent);
}

void UploaderTest::progress_setsValueInRangeAndLabel_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("value");

    const int kept = UploadDialog::leftOverValue;
    QTest::newRow("1 of 3") << qint64(1) << qint64(3) << 33;
    QTest::newRow("2 of 3") << qint64(2) << qint64(3) << 66;
    QTest::newRow("999 of 1000") << qint64(999) << qint64(1000) << 99;
    QTest::newRow("all sent, no reset") << qint64(700) << qint64(700) << 100;
    QTest::newRow("0 of unknown") << qint64(0) << qint64(-1) << 0;
    QTest::newRow("0 of 0 keeps the bar") << qint64(0) << qint64(0) << kept;
    QTest::newRow("negative total keeps the bar") << qint64(5) << qint64(-10) << kept;
    QTest::newRow("sent above total keeps the bar") << qint64(200) << qint64(100) << kept;
    QTest::newRow("beyond 32 bits keeps the bar") << LLONG_MAX << qint64(1) << kept;
}

void UploaderTest::progress_setsValueInRangeAndLabel()
{
    QFETCH(qint64, sent);
    QFETCH(qint64, total);
    QFETCH(int, value);

    UploadDialog upload;
    ImgUploader uploader(&upload.dialog);
    QVERIFY(report(uploader, sent, total));

    QCOMPARE(upload.dialog.value(), value);
    QCOMPARE(upload.dialog.minimum(), 0);
    QCOMPARE(upload.dialog.maximum(), 100);
    // Before any upload the uploader's label is null: the report replaces
    // the previous step's label with it.
    QVERIFY2(upload.dialog.labelText().isEmpty(), qPrintable(upload.dialog.labelText()));
    QVERIFY(!upload.dialog.wasCanceled());
}

void UploaderTest::progress_dialogNotCancelled_leavesWaitRunning()
{
    UploadDialog upload;
    ImgUploader uploader(&upload.dialog);

    QEventLoop wait;
    bool reported = false;
    QTimer::singleShot(0, &wait, [&] { reported = report(uploader, 1, 3); });
    QTimer::singleShot(50, &wait, [&] { wait.exit(7); });
    QCOMPARE(wait.exec(), 7);
    QVERIFY(reported);
    QCOMPARE(upload.dialog.value(), 33);
}

void UploaderTest::progress_dialogCancelled_exitsWaitWithOne()
{
    UploadDialog upload;
    ImgUploader uploader(&upload.dialog);
    upload.dialog.cancel();
    QVERIFY(upload.dialog.wasCanceled());

    QEventLoop wait;
    bool reported = false;
    QTimer::singleShot(0, &wait, [&] { reported = report(uploader, 2, 3); });
    QTimer::singleShot(5000, &wait, [&] { wait.exit(7); });
    QCOMPARE(wait.exec(), 1);
    QVERIFY(reported);
    // The report still sets value and label before the exit.
    QCOMPARE(upload.dialog.value(), 66);
    QVERIFY(upload.dialog.labelText().isEmpty());
}

void UploaderTest::upload_leavesRange0To100ValueFullAndItsLabel()
{
    LoopbackImageHost host;
    QVERIFY(host.listening);
    // The dialog as the step before leaves it: another range, value and label.
    QProgressDialog dialog;
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setRange(1, 9);
    dialog.setValue(5);
    dialog.setLabelText(UploadDialog::leftOverLabel);
    ImgUploader uploader(&dialog);

    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(30000, 'x');
    const QString link = uploader.Upload(png, QStringLiteral("thumbs.png"), QStringLiteral("image/png"),
                                         QStringLiteral("Wysylanie miniaturek..."));

    QCOMPARE(host.requests.size(), 1);
    const LoopbackImageHost::Request &request = host.requests.first();
    QVERIFY2(request.head.startsWith("POST http://" + QByteArray(imageHost) + "/up.php HTTP/1.1\r\n"),
             request.head.constData());
    QVERIFY(request.body.contains("filename=\"thumbs.png\"\r\nContent-Type: image/png\r\n\r\n" + png + "\r\n"));
    QCOMPARE(link, LoopbackImageHost::link(1));

    // Percent, from 0 to 100, whatever range the dialog had; the last report
    // has every byte sent.
    QCOMPARE(dialog.minimum(), 0);
    QCOMPARE(dialog.maximum(), 100);
    QCOMPARE(dialog.value(), 100);
    QCOMPARE(dialog.labelText(), QStringLiteral("Wysylanie miniaturek..."));
    QVERIFY(!dialog.wasCanceled());
}

void UploaderTest::uploadScreenshots_labelsCountUploadsOneToThree()
{
    LoopbackImageHost host;
    QVERIFY(host.listening);
    QProgressDialog dialog;
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setLabelText(UploadDialog::leftOverLabel);
    ImgUploader uploader(&dialog);
    LabelsShown shown(uploader, dialog);

    QList<QByteArray> pool;
    for (const QColor colour : {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)}) {
        QImage candidate(64, 48, QImage::Format_RGB32);
        candidate.fill(colour);
        pool.append(encodedImage(candidate, "JPG"));
    }
    // Seed 1 draws the candidates 0, 1, 0, 2. The second 0 is skipped, so
    // names and labels that counted draws instead of uploads would end with
    // scr3.jpg and "Wysylanie zrzutu 4/3...".
    unsigned int reference = 1;
    QList<int> draws;
    for (int k = 0; k < 4; ++k)
        draws.append(randomBetween(rand_r(&reference), 0, int(pool.size())));
    QCOMPARE(draws, (QList<int>{0, 1, 0, 2}));
    seedRandom(1);

    QStringList urls;
    QCOMPARE(uploadScreenshots(pool, uploader, dialog, urls), std::nullopt);
    // The look at the dialog still queued behind the last report.
    QCoreApplication::sendPostedEvents(&shown, QEvent::MetaCall);

    QCOMPARE(shown.labels, (QStringList{QStringLiteral("Wysylanie zrzutu 1/3..."),
                                        QStringLiteral("Wysylanie zrzutu 2/3..."),
                                        QStringLiteral("Wysylanie zrzutu 3/3...")}));
    QCOMPARE(urls, (QStringList{LoopbackImageHost::link(1), LoopbackImageHost::link(2),
                                LoopbackImageHost::link(3)}));
    QCOMPARE(host.requests.size(), 3);
    // Names count the uploads from 0, as the labels count them from 1.
    for (int k = 0; k < 3; ++k) {
        const QByteArray name = "scr" + QByteArray::number(k) + ".jpg";
        QVERIFY2(host.requests.at(k).body.contains("filename=\"" + name + "\"\r\nContent-Type: image/jpeg\r\n"),
                 qPrintable(QStringLiteral("upload %1 is not %2 of type image/jpeg").arg(k + 1).arg(QString::fromLatin1(name))));
    }
    QCOMPARE(dialog.minimum(), 0);
    QCOMPARE(dialog.maximum(), 100);
    QCOMPARE(dialog.value(), 100);
}

void UploaderTest::uploadScreenshots_drawnGrabsSentAsTheyEncodeWhenDecodedAtGrabTime()
{
    // Five grabs as ffmpeg delivers them: JPEGs of differing sizes and
    // content, and one grab that delivered nothing.
    QList<QByteArray> pool;
    for (int n = 0; n < 4; ++n) {
        QImage picture(96 + 16 * n, 54, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 7 + n * 40) % 256, (y * 11) % 256, (x * y + n) % 256));
        pool.append(encodedImage(picture, "JPG"));
    }
    pool.insert(2, QByteArray());

    // What the candidates sent when they were kept as the pictures decoded
    // right after each grab.
    QList<QByteArray> sentWhenKeptDecoded;
    for (const QByteArray &grabbed : pool) {
        QPixmap decodedAtGrab;
        decodedAtGrab.loadFromData(grabbed);
        sentWhenKeptDecoded.append(encodedImage(decodedAtGrab.toImage(), "JPG"));
    }
    QVERIFY(sentWhenKeptDecoded.at(2).isEmpty());

    // Three seeds whose draws between them take all five candidates: 1, 2, 4;
    // 3, 0, 2; 3, 4, 0.
    for (const unsigned int seed : {1u, 3u, 8u}) {
        unsigned int reference = seed;
        QList<int> drawn;
        while (drawn.size() < 3) {
            const int index = randomBetween(rand_r(&reference), 0, int(pool.size()));
            if (!drawn.contains(index))
                drawn.append(index);
        }

        LoopbackImageHost host;
        QVERIFY(host.listening);
        UploadDialog upload;
        ImgUploader uploader(&upload.dialog);
        QStringList urls;
        seedRandom(seed);
        QCOMPARE(uploadScreenshots(pool, uploader, upload.dialog, urls), std::nullopt);

        QCOMPARE(host.requests.size(), 3);
        for (int k = 0; k < 3; ++k) {
            const LoopbackImageHost::Request &request = host.requests.at(k);
            const QByteArray boundary = request.head.mid(request.head.indexOf("boundary=") + 9, 36);
            const QByteArray partHead = "Content-Type: image/jpeg\r\n\r\n";
            const qsizetype start = request.body.indexOf(partHead) + partHead.size();
            // The image is the first part; the empty file_1 part follows it.
            const qsizetype end = request.body.indexOf("\r\n--" + boundary + "\r\n", start);
            QVERIFY(start >= partHead.size() && end >= start);
            QCOMPARE(request.body.mid(start, end - start), sentWhenKeptDecoded.at(drawn.at(k)));
        }
    }
}

void UploaderTest::metaObject_hasOnePrivateProgressSlot()
{
    const QMetaObject &meta = ImgUploader::staticMetaObject;
    QCOMPARE(meta.className(), "ImgUploader");
    QCOMPARE(meta.superClass(), &QObject::staticMetaObject);

    QCOMPARE(meta.methodCount() - meta.methodOffset(), 1);
    const QMetaMethod progress = meta.method(meta.methodOffset());
    // Qt 6's moc spells qint64 as qlonglong; string connections normalise the same way.
    QCOMPARE(meta.indexOfSlot(QMetaObject::normalizedSignature("progress(qint64,qint64)")),
             meta.methodOffset());
    QCOMPARE(progress.parameterType(0), qMetaTypeId<qint64>());
    QCOMPARE(progress.parameterType(1), qMetaTypeId<qint64>());
    QCOMPARE(progress.methodType(), QMetaMethod::Slot);
    QCOMPARE(progress.access(), QMetaMethod::Private);
    QCOMPARE(progress.returnType(), int(QMetaType::Void));
    QCOMPARE(progress.parameterNames(), (QList<QByteArray>{"sent", "total"}));

    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QCOMPARE(meta.classInfoCount(), meta.classInfoOffset());
    QCOMPARE(meta.constructorCount(), 0);

    QProgressDialog dialog;
    ImgUploader uploader(&dialog);
    QObject *object = &uploader;
    QCOMPARE(object->qt_metacast("ImgUploader"), static_cast<void *>(&uploader));
    QCOMPARE(qobject_cast<ImgUploader *>(object), &uploader);
    QVERIFY(!object->qt_metacast("QProgressDialog"));
    QVERIFY(!object->parent());
}

QTEST_MAIN(UploaderTest)
#include "tst_uploader.moc"
