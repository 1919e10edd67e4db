// The publishing site's form body and the release page address.

#include "hosts.h"
#include "publish.h"
#include "record.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<File>)

namespace {
const QString firstId = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString secondId = QStringLiteral("fedcba9876543210fedcba9876543210");

File record(const QString &mediaInfo, const QString &thumbnailUrl, const QString &baseName,
            const QString &fileHash)
{
    File file;
    file.mediaInfo = mediaInfo;
    file.thumbnailUrl = thumbnailUrl;
    file.baseName = baseName;
    file.fileHash = fileHash;
    return file;
}

const QStringList threeLinks{QStringLiteral("http://i/a.jpg"), QStringLiteral("http://i/b.jpg"),
                             QStringLiteral("http://i/c.jpg")};
const QByteArray threeLinksEncoded =
    "http%3A%2F%2Fi%2Fa.jpg%3Bhttp%3A%2F%2Fi%2Fb.jpg%3Bhttp%3A%2F%2Fi%2Fc.jpg%3B";
} // namespace

class PublishTest : public QObject
{
    Q_OBJECT

private slots:
    void formBody_encodesTheCollectedValues_data();
    void formBody_encodesTheCollectedValues();
    void releasePageUrl_namesTheIdentifierOnThePublishHost_data();
    void releasePageUrl_namesTheIdentifierOnThePublishHost();
};

void PublishTest::formBody_encodesTheCollectedValues_data()
{
    QTest::addColumn<QList<File>>("records");
    QTest::addColumn<QStringList>("screenshotUrls");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("two records, a blank, a missing link")
        << QList<File>{record("x y", "u1", "Film", firstId), record("z", "", "B", secondId)}
        << QStringList{"a", "", "c"}
        << "mi=x%20y%7Bsplitter%7Dz&th=u1%3B&fn=Film&sc=a%3B%3Bc%3B&id=" + firstId.toLatin1();
    QTest::newRow("one record has no separators")
        << QList<File>{record("General\nFormat : AVI", "http://i/t.png", "Movie", firstId)}
        << threeLinks
        << "mi=General%0AFormat%20%3A%20AVI&th=http%3A%2F%2Fi%2Ft.png&fn=Movie&sc="
               + threeLinksEncoded + "&id=" + firstId.toLatin1();
    QTest::newRow("every upload failed")
        << QList<File>{record("x", "", "A", firstId), record("y", "", "B", secondId)}
        << QStringList{"", "", ""}
        << "mi=x%7Bsplitter%7Dy&th=%3B&fn=A&sc=%3B%3B%3B&id=" + firstId.toLatin1();
    QTest::newRow("first identifier null, name still the first")
        << QList<File>{record("x", "u1", "First", QString()), record("y", "u2", "Second", secondId)}
        << threeLinks
        << "mi=x%7Bsplitter%7Dy&th=u1%3Bu2&fn=First&sc=" + threeLinksEncoded + "&id="
               + secondId.toLatin1();
    QTest::newRow("no identifier at all")
        << QList<File>{record("x", "u1", "A", QString()), record("y", "u2", "B", QString())}
        << threeLinks << "mi=x%7Bsplitter%7Dy&th=u1%3Bu2&fn=A&sc=" + threeLinksEncoded + "&id=";
    QTest::newRow("first name null, name from the next")
        << QList<File>{record("x", "u1", QString(), firstId), record("y", "u2", "Second", secondId)}
        << threeLinks
        << "mi=x%7Bsplitter%7Dy&th=u1%3Bu2&fn=Second&sc=" + threeLinksEncoded + "&id="
               + firstId.toLatin1();
    QTest::newRow("first name empty, name from the next")
        << QList<File>{record("x", "u1", "", firstId), record("y", "u2", "Second", secondId)}
        << threeLinks
        << "mi=x%7Bsplitter%7Dy&th=u1%3Bu2&fn=Second&sc=" + threeLinksEncoded + "&id="
               + firstId.toLatin1();
    QTest::newRow("last text empty keeps one separator")
        << QList<File>{record("x", "u1", "A", firstId), record("", "", "B", secondId)}
        << threeLinks
        << "mi=x%7Bsplitter%7D&th=u1%3B&fn=A&sc=" + threeLinksEncoded + "&id=" + firstId.toLatin1();
    QTest::newRow("e acute goes out as UTF-8")
        << QList<File>{record(QStringLiteral("Tytu\u00e9"), "u1", QStringLiteral("Caf\u00e9"), firstId)}
        << threeLinks
        << "mi=Tytu%C3%A9&th=u1&fn=Caf%C3%A9&sc=" + threeLinksEncoded + "&id=" + firstId.toLatin1();
    QTest::newRow("plus, ampersand and equals encoded")
        << QList<File>{record("a+b", "http://i/?a=1&b=2", "C&A=1+1", firstId)}
        << QStringList{"x+y", "p&q", "r=s"}
        << "mi=a%2Bb&th=http%3A%2F%2Fi%2F%3Fa%3D1%26b%3D2&fn=C%26A%3D1%2B1&sc=x%2By%3Bp%26q%3Br%3Ds%3B&id="
               + firstId.toLatin1();
    QTest::newRow("CR, LF, colon and slash encoded, unreserved kept")
        << QList<File>{record("a\r\nb:c/d-e.f_g~h", "u1", "Film_1.2-3~4", firstId)}
        << threeLinks
        << "mi=a%0D%0Ab%3Ac%2Fd-e.f_g~h&th=u1&fn=Film_1.2-3~4&sc=" + threeLinksEncoded + "&id="
               + firstId.toLatin1();
    QTest::newRow("no record") << QList<File>{} << threeLinks
                               << "mi=&th=&fn=&sc=" + threeLinksEncoded + "&id=";
}

void PublishTest::formBody_encodesTheCollectedValues()
{
    QFETCH(QList<File>, records);
    QFETCH(QStringList, screenshotUrls);
    QFETCH(QByteArray, body);

    QCOMPARE(formBody(formValues(records, screenshotUrls)), body);
}

void PublishTest::releasePageUrl_namesTheIdentifierOnThePublishHost_data()
{
    QTest::addColumn<QString>("id");

    QTest::newRow("identifier") << firstId;
    QTest::newRow("no identifier") << QString();
}

void PublishTest::releasePageUrl_namesTheIdentifierOnThePublishHost()
{
    QFETCH(QString, id);

    const QString url = releasePageUrl(id);
    QCOMPARE(url, QStringLiteral("http://") + QLatin1String(publishHost) + "/generator/?id=" + id);
    QVERIFY(url.endsWith("id=" + id));
}

QTEST_GUILESS_MAIN(PublishTest)
#include "tst_publish.moc"
