// Finding the image's direct link in the image host's answer page.

#include "directlink.h"
#include "text.h"

#include <QtTest>

class DirectLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void extractDirectLink_findsFirstLink_data();
    void extractDirectLink_findsFirstLink();
    void extractDirectLink_stopsAtNulByte_data();
    void extractDirectLink_stopsAtNulByte();
};

void DirectLinkTest::extractDirectLink_findsFirstLink_data()
{
    // The page as Latin-1 bytes, as the host sends it.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("link");

    QTest::newRow("plain match")
        << QByteArray("<input type=\"text\" value=\"http://img.test/i/abc.png\"> Direct link to image</td>")
        << "http://img.test/i/abc.png";
    QTest::newRow("first of two matches")
        << QByteArray("value=\"http://a/1.png\"> Direct link to image\n"
                      "value=\"http://a/2.png\"> Direct link to image")
        << "http://a/1.png";
    QTest::newRow("earlier value without the text is passed over")
        << QByteArray("<input value=\"thumb\"> Thumbnail\n<input value=\"http://a/1.png\"> Direct link to image")
        << "http://a/1.png";
    QTest::newRow("empty value") << QByteArray("value=\"\"> Direct link to image") << "";
    QTest::newRow("no whitespace") << QByteArray("value=\"http://a/1.png\">Direct link to image") << "";
    QTest::newRow("no-break space 0xA0") << QByteArray("value=\"http://a/1.png\">\xa0" "Direct link to image")
                                         << "http://a/1.png";
    QTest::newRow("next line 0x85 is no whitespace")
        << QByteArray("value=\"http://a/1.png\">\x85" "Direct link to image") << "";
    QTest::newRow("tab") << QByteArray("value=\"x\">\tDirect link to image") << "x";
    QTest::newRow("line feed") << QByteArray("value=\"x\">\nDirect link to image") << "x";
    QTest::newRow("vertical tab") << QByteArray("value=\"x\">\vDirect link to image") << "x";
    QTest::newRow("form feed") << QByteArray("value=\"x\">\fDirect link to image") << "x";
    QTest::newRow("carriage return") << QByteArray("value=\"x\">\rDirect link to image") << "x";
    QTest::newRow("blank") << QByteArray("value=\"x\"> Direct link to image") << "x";
    QTest::newRow("mixed run of whitespace")
        << QByteArray("value=\"x\">\r\n\t \xa0 Direct link to image") << "x";
    QTest::newRow("lower case text") << QByteArray("value=\"x\"> direct link to image") << "";
    QTest::newRow("entity left undecoded")
        << QByteArray("value=\"http://a/i.php?x=1&amp;y=2\"> Direct link to image")
        << "http://a/i.php?x=1&amp;y=2";
    QTest::newRow("line break inside the value")
        << QByteArray("value=\"http://a/\r\n1.png\"> Direct link to image") << "http://a/\r\n1.png";
    QTest::newRow("Latin-1 byte inside the value")
        << QByteArray("value=\"http://a/\xe9.png\"> Direct link to image")
        << QStringLiteral("http://a/\u00e9.png");
    QTest::newRow("no match at all") << QByteArray("<html><body>Upload failed</body></html>") << "";
    QTest::newRow("empty page") << QByteArray() << "";
}

void DirectLinkTest::extractDirectLink_findsFirstLink()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, link);

    const QString found = extractDirectLink(QString::fromLatin1(page));
    QCOMPARE(found, link);
    QVERIFY(!found.isNull());
}

void DirectLinkTest::extractDirectLink_stopsAtNulByte_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("link");

    QTest::newRow("NUL before the pattern")
        << QByteArray("<html>") + '\0' + QByteArray(" value=\"http://a/1.png\"> Direct link to image")
        << "";
    QTest::newRow("NUL after the pattern")
        << QByteArray("value=\"http://a/1.png\"> Direct link to image") + '\0' + QByteArray("tail")
        << "http://a/1.png";
}

void DirectLinkTest::extractDirectLink_stopsAtNulByte()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, link);

    const QString found = extractDirectLink(latin1UpToNul(page));
    QCOMPARE(found, link);
    QVERIFY(!found.isNull());
}

QTEST_GUILESS_MAIN(DirectLinkTest)
#include "tst_directlink.moc"
