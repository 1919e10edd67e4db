// The image host's upload body, byte for byte, and the boundary that frames it.

#include "multipart.h"

#include <QtTest>

namespace {
const QString boundary = QStringLiteral("0f8e2a1c-3b4d-4e5f-8a9b-0c1d2e3f4a5b");

// The form as the image host reads it, written out line by line; every line
// ends with CR LF.
QByteArray expectedBody(const QByteArray &data, const QByteArray &fileNameBytes,
                        const QByteArray &contentTypeBytes)
{
    const QByteArray b = boundary.toLatin1();
    const QList<QByteArray> lines{
        "--" + b,
        "Content-Disposition: form-data; name=\"file_0\"; filename=\"" + fileNameBytes + "\"",
        "Content-Type: " + contentTypeBytes,
        "",
        data,
        "--" + b,
        "Content-Disposition: form-data; name=\"file_1\"; filename=\"\"",
        "Content-Type: application/octet-stream",
        "",
        "",
        "--" + b,
        "Content-Disposition: form-data; name=\"uptype\"",
        "",
        "file",
        "--" + b,
        "Content-Disposition: form-data; name=\"maxId\"",
        "",
        "",
        "--" + b,
        "Content-Disposition: form-data; name=\"url\"",
        "",
        "",
        "--" + b,
        "Content-Disposition: form-data; name=\"maxNumber\"",
        "",
        "2",
        "--" + b + "--",
    };
    QByteArray body;
    for (const QByteArray &line : lines)
        body += line + "\r\n";
    return body;
}

QByteArray someImageBytes()
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 1000; ++i)
        bytes += char(i * 37);
    return bytes;
}
} // namespace

class MultipartTest : public QObject
{
    Q_OBJECT

private slots:
    void multipartBody_matchesFormLayout_data();
    void multipartBody_matchesFormLayout();
    void multipartBody_sizeForEachCaller_data();
    void multipartBody_sizeForEachCaller();
    void multipartBody_emptyData_closesPartRightAfterBlankLine();
    void newBoundary_isLowercaseVersion4Uuid();
    void newBoundary_differsBetweenCalls();
};

void MultipartTest::multipartBody_matchesFormLayout_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("fileNameBytes");
    QTest::addColumn<QByteArray>("contentTypeBytes");

    const QByteArray image = someImageBytes();
    QTest::newRow("sheet") << image << "thumbs.png" << "image/png" << QByteArray("thumbs.png")
                           << QByteArray("image/png");
    QTest::newRow("screenshot") << image << "scr2.jpg" << "image/jpeg" << QByteArray("scr2.jpg")
                                << QByteArray("image/jpeg");
    QTest::newRow("empty data") << QByteArray() << "scr0.jpg" << "image/jpeg"
                                << QByteArray("scr0.jpg") << QByteArray("image/jpeg");
    QTest::newRow("data with CR LF and NUL copied unchanged")
        << QByteArray("\r\n\0\r\n\r\n\0", 7) << "thumbs.png" << "image/png"
        << QByteArray("thumbs.png") << QByteArray("image/png");
    QTest::newRow("data holding the delimiter copied unchanged")
        << ("x\r\n--" + boundary.toLatin1() + "--\r\ny") << "thumbs.png" << "image/png"
        << QByteArray("thumbs.png") << QByteArray("image/png");
    QTest::newRow("e acute is one Latin-1 byte")
        << image << QStringLiteral("caf\u00e9.png") << "image/png" << QByteArray("caf\xe9.png")
        << QByteArray("image/png");
    QTest::newRow("l with stroke becomes a question mark")
        << image << QStringLiteral("\u0142\u00f3d\u017a.jpg") << "image/jpeg"
        << QByteArray("?\xf3" "d?.jpg") << QByteArray("image/jpeg");
    QTest::newRow("character above U+FFFF becomes two question marks")
        << image << QStringLiteral("a\U0001F600b.png") << "image/png" << QByteArray("a??b.png")
        << QByteArray("image/png");
    QTest::newRow("quote, CR and LF inserted as they are")
        << image << "a\"b\r\nc.png" << "image/png" << QByteArray("a\"b\r\nc.png")
        << QByteArray("image/png");
    QTest::newRow("content type inserted as it is")
        << image << "thumbs.png" << QStringLiteral("image/p\u00f1g\"") << QByteArray("thumbs.png")
        << QByteArray("image/p\xf1g\"");
    QTest::newRow("empty name and type") << image << "" << "" << QByteArray() << QByteArray();
}

void MultipartTest::multipartBody_matchesFormLayout()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, fileName);
    QFETCH(QString, contentType);
    QFETCH(QByteArray, fileNameBytes);
    QFETCH(QByteArray, contentTypeBytes);

    const QByteArray body = multipartBody(boundary, data, fileName, contentType);
    QCOMPARE(body, expectedBody(data, fileNameBytes, contentTypeBytes));
    QCOMPARE(body.size(), 674 + fileName.size() + contentType.size() + data.size());
}

void MultipartTest::multipartBody_sizeForEachCaller_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<int>("bodySize");

    QTest::newRow("sheet, 0 bytes") << "thumbs.png" << "image/png" << 0 << 693;
    QTest::newRow("sheet, 123456 bytes") << "thumbs.png" << "image/png" << 123456 << 693 + 123456;
    QTest::newRow("screenshot 0, 0 bytes") << "scr0.jpg" << "image/jpeg" << 0 << 692;
    QTest::newRow("screenshot 1, 54321 bytes") << "scr1.jpg" << "image/jpeg" << 54321 << 692 + 54321;
}

void MultipartTest::multipartBody_sizeForEachCaller()
{
    QFETCH(QString, fileName);
    QFETCH(QString, contentType);
    QFETCH(int, dataSize);
    QFETCH(int, bodySize);

    const QByteArray data(dataSize, '\xab');
    QCOMPARE(multipartBody(newBoundary(), data, fileName, contentType).size(), bodySize);
}

void MultipartTest::multipartBody_emptyData_closesPartRightAfterBlankLine()
{
    const QByteArray body = multipartBody(boundary, QByteArray(), QStringLiteral("scr0.jpg"),
                                          QStringLiteral("image/jpeg"));
    const QByteArray filePart = "--" + boundary.toLatin1()
        + "\r\nContent-Disposition: form-data; name=\"file_0\"; filename=\"scr0.jpg\""
          "\r\nContent-Type: image/jpeg\r\n\r\n\r\n--";
    QVERIFY(body.startsWith(filePart));
}

void MultipartTest::newBoundary_isLowercaseVersion4Uuid()
{
    for (int i = 0; i < 64; ++i) {
        const QString b = newBoundary();
        QCOMPARE(b.size(), 36);
        for (int position = 1; position <= 36; ++position) {
            const QChar c = b.at(position - 1);
            if (position == 9 || position == 14 || position == 19 || position == 24)
                QCOMPARE(c, QLatin1Char('-'));
            else
                QVERIFY2(QStringLiteral("0123456789abcdef").contains(c), qPrintable(b));
        }
        QCOMPARE(b.at(14), QLatin1Char('4'));
        QVERIFY2(QStringLiteral("89ab").contains(b.at(19)), qPrintable(b));
    }
}

void MultipartTest::newBoundary_differsBetweenCalls()
{
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(newBoundary());
    QCOMPARE(seen.size(), 100);
}

QTEST_GUILESS_MAIN(MultipartTest)
#include "tst_multipart.moc"
