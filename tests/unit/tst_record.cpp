// The movie identifier (MD5 of the file's first 10 MiB) and the per-movie record.

#include "record.h"

#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {
constexpr qint64 prefixSize = 10 * 1024 * 1024;

// Deterministic filler that never repeats in a way MD5 could hide.
QByteArray filler(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char &byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = char(x);
    }
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool looksLikeIdentifier(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(id).hasMatch();
}
} // namespace

class RecordTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checksum_digestsSmallFiles_data();
    void checksum_digestsSmallFiles();
    void checksum_readsOnlyTheFirstTenMebibytes();
    void checksum_unopenableFile_givesNull_data();
    void checksum_unopenableFile_givesNull();
    void checksum_unreadableFile_givesNull();
    void checksum_otherPathsToTheSameFile_giveTheSameId();
    void checksum_nameStartingWithColon_readsTheFileOfThatName();

    void file_startsWithFourNullStrings();
    void file_copyKeepsItsValuesWhenOriginalChanges();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString savedCurrent;
};

void RecordTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    savedCurrent = QDir::currentPath();
}

void RecordTest::cleanup()
{
    QDir::setCurrent(savedCurrent);
    dir.reset();
}

void RecordTest::checksum_digestsSmallFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("id");

    QTest::newRow("empty file") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("quick brown fox") << QByteArray("The quick brown fox jumps over the lazy dog")
                                     << "9e107d9d372bb6826bd81d3542a419d6";
    QTest::newRow("NUL and high bytes") << QByteArray("\0\xff\r\n\0", 5)
                                        << md5Hex(QByteArray("\0\xff\r\n\0", 5));
    const QByteArray someMegabytes = filler(3 * 1000 * 1000 + 7);
    QTest::newRow("3 MB of arbitrary data") << someMegabytes << md5Hex(someMegabytes);
}

void RecordTest::checksum_digestsSmallFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, id);

    const QString path = dir->filePath(QStringLiteral("movie.avi"));
    QVERIFY(writeFile(path, content));
    const QString checksum = NapiProjekt::checksum(path);
    QCOMPARE(checksum, id);
    QVERIFY2(looksLikeIdentifier(checksum), qPrintable(checksum));
}

void RecordTest::checksum_readsOnlyTheFirstTenMebibytes()
{
    const QByteArray prefix = filler(prefixSize);
    const QString exact = dir->filePath(QStringLiteral("exact.mkv"));
    const QString longer = dir->filePath(QStringLiteral("longer.mkv"));
    const QString changedAfter = dir->filePath(QStringLiteral("changed-after.mkv"));
    const QString changedLastByte = dir->filePath(QStringLiteral("changed-last-byte.mkv"));
    const QString changedAtTenMillion = dir->filePath(QStringLiteral("changed-at-ten-million.mkv"));

    QByteArray tail = filler(12345).toHex();
    QVERIFY(writeFile(exact, prefix));
    QVERIFY(writeFile(longer, prefix + tail));
    tail[0] = char(tail[0] ^ 0x01);
    QVERIFY(writeFile(changedAfter, prefix + tail));
    QByteArray lastByteChanged = prefix;
    lastByteChanged[prefixSize - 1] = char(lastByteChanged[prefixSize - 1] ^ 0x01);
    QVERIFY(writeFile(changedLastByte, lastByteChanged + tail));
    // Catches a prefix of ten million bytes instead of 10 MiB.
    QByteArray tenMillionChanged = prefix;
    tenMillionChanged[10000000] = char(tenMillionChanged[10000000] ^ 0x01);
    QVERIFY(writeFile(changedAtTenMillion, tenMillionChanged));

    const QString id = NapiProjekt::checksum(exact);
    QCOMPARE(id, md5Hex(prefix));
    QCOMPARE(NapiProjekt::checksum(longer), id);
    QCOMPARE(NapiProjekt::checksum(changedAfter), id);
    QCOMPARE(NapiProjekt::checksum(changedLastByte), md5Hex(lastByteChanged));
    QCOMPARE(NapiProjekt::checksum(changedAtTenMillion), md5Hex(tenMillionChanged));
}

void RecordTest::checksum_unopenableFile_givesNull_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("makeDirectory");

    QTest::newRow("missing file") << "missing.avi" << false;
    QTest::newRow("directory") << "folder.avi" << true;
}

void RecordTest::checksum_unopenableFile_givesNull()
{
    QFETCH(QString, name);
    QFETCH(bool, makeDirectory);

    if (makeDirectory)
        QVERIFY(QDir(dir->path()).mkdir(name));
    const QString checksum = NapiProjekt::checksum(dir->filePath(name));
    QVERIFY(checksum.isNull());
}

void RecordTest::checksum_unreadableFile_givesNull()
{
    const QString path = dir->filePath(QStringLiteral("locked.avi"));
    QVERIFY(writeFile(path, "abc"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    if (::access(QFile::encodeName(path).constData(), R_OK) == 0 && ::geteuid() == 0)
        QSKIP("running as root: a file with mode 000 is still readable");

    QVERIFY(NapiProjekt::checksum(path).isNull());
}

void RecordTest::checksum_otherPathsToTheSameFile_giveTheSameId()
{
    // A Polish name, as the tool's users name their files.
    const QString name = QStringLiteral("Żółć część 2.mp4");
    const QByteArray content = filler(4096);
    QVERIFY(writeFile(dir->filePath(name), content));
    QVERIFY(QFile::link(dir->filePath(name), dir->filePath(QStringLiteral("link.mp4"))));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));

    const QString id = md5Hex(content);
    QCOMPARE(NapiProjekt::checksum(dir->filePath(name)), id);
    QCOMPARE(NapiProjekt::checksum(dir->filePath(QStringLiteral("link.mp4"))), id);
    QVERIFY(QDir::setCurrent(dir->filePath(QStringLiteral("sub"))));
    QCOMPARE(NapiProjekt::checksum(QStringLiteral("../") + name), id);
    QVERIFY(QDir::setCurrent(dir->path()));
    QCOMPARE(NapiProjekt::checksum(name), id);
    QCOMPARE(NapiProjekt::checksum(QStringLiteral("link.mp4")), id);
}

void RecordTest::checksum_nameStartingWithColon_readsTheFileOfThatName()
{
    // QFile and QDir alone would look ":first.mp4" up among Qt's resources.
    const QByteArray content = filler(4096);
    QVERIFY(writeFile(dir->path() + QStringLiteral("/:first.mp4"), content));
    QVERIFY(QDir::setCurrent(dir->path()));

    QCOMPARE(NapiProjekt::checksum(QStringLiteral(":first.mp4")), md5Hex(content));
    QVERIFY(NapiProjekt::checksum(QStringLiteral(":missing.mp4")).isNull());
}

void RecordTest::file_startsWithFourNullStrings()
{
    const File record;
    QVERIFY(record.fileHash.isNull());
    QVERIFY(record.thumbnailUrl.isNull());
    QVERIFY(record.baseName.isNull());
    QVERIFY(record.mediaInfo.isNull());
}

void RecordTest::file_copyKeepsItsValuesWhenOriginalChanges()
{
    File record;
    record.fileHash = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
    record.thumbnailUrl = QStringLiteral("http://img/1.png");
    record.baseName = QStringLiteral("Film");
    record.mediaInfo = QStringLiteral("General");

    QList<File> fileList;
    fileList.append(record);
    const File copy = record;

    record.fileHash.clear();
    record.thumbnailUrl.append(u'x');
    record.baseName[0] = u'K';
    record.mediaInfo = QStringLiteral("changed");

    for (const File &kept : {copy, fileList.first()}) {
        QCOMPARE(kept.fileHash, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(kept.thumbnailUrl, QStringLiteral("http://img/1.png"));
        QCOMPARE(kept.baseName, QStringLiteral("Film"));
        QCOMPARE(kept.mediaInfo, QStringLiteral("General"));
    }
}

QTEST_GUILESS_MAIN(RecordTest)
#include "tst_record.moc"
