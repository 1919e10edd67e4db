// Reading the movie's duration from ffmpeg's diagnostic text, the grab
// interval that follows from it, and the byte-to-text reading of the outside
// programs' output.

#include "probe.h"
#include "text.h"

#include <QtTest>

namespace {
// Durations and intervals must match to the last bit, so compare the full
// round-trip text instead of QCOMPARE's fuzzy double comparison.
QByteArray exact(double value)
{
    return QByteArray::number(value, 'g', 17);
}
} // namespace

class ProbeTest : public QObject
{
    Q_OBJECT

private slots:
    void parseDuration_givesDurationAndInterval_data();
    void parseDuration_givesDurationAndInterval();
    void latin1UpToNul_readsBytesAsLatin1_data();
    void latin1UpToNul_readsBytesAsLatin1();
};

void ProbeTest::parseDuration_givesDurationAndInterval_data()
{
    QTest::addColumn<QString>("probeText");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("interval");

    // The fraction counts with its single-precision value: 0.45f is
    // 0.449999988079071044921875, 0.15f is 0.1500000059604644775390625.
    QTest::newRow("two hours") << "Duration: 02:00:00.00" << 7200.0 << 786.6666666666666;
    QTest::newRow("fraction .45 in single precision")
        << "Duration: 01:30:00.45" << 5400.449999988079 << 586.7166666653421;
    QTest::newRow("fraction .5") << "Duration: 01:00:00.5" << 3600.5 << 386.72222222222223;
    QTest::newRow("minutes and seconds above 59")
        << "Duration: 00:75:99" << 4599.0 << 497.6666666666667;
    QTest::newRow("exactly two minutes") << "Duration: 00:02:00" << 120.0 << 0.0;
    QTest::newRow("under two minutes") << "Duration: 00:00:59" << 59.0 << -6.777777777777778;
    QTest::newRow("no match") << "Input #0, avi, from 'x.avi':" << 0.0 << -13.333333333333334;
    QTest::newRow("fraction .15 in single precision")
        << "Duration: 02:48:40.15" << 10120.15000000596 << 1111.12777777844;

    QTest::newRow("ffmpeg's own line")
        << "Input #0, matroska,webm, from 'a.mkv':\n"
           "  Duration: 00:10:00.04, start: 0.000000, bitrate: 1234 kb/s\n"
        << 600 + double(0.04f) << 53.33777777767844;
    QTest::newRow("first of two Duration lines")
        << "Duration: 00:10:00.00\nDuration: 02:00:00.00" << 600.0 << 53.333333333333336;
    QTest::newRow("Duration line not in the pattern is passed over")
        << "Duration: N/A, bitrate: N/A\nDuration: 00:10:00" << 600.0 << 53.333333333333336;
    QTest::newRow("lower case") << "duration: 00:10:00.00" << 0.0 << -13.333333333333334;
    QTest::newRow("dot without digits") << "Duration: 00:10:00." << 600.0 << 53.333333333333336;
    QTest::newRow("one-digit hours") << "Duration: 1:00:00.00" << 0.0 << -13.333333333333334;
    QTest::newRow("three-digit hours") << "Duration: 100:00:00.00" << 0.0 << -13.333333333333334;
    QTest::newRow("leading zeros are decimal") << "Duration: 08:09:00" << 29340.0 << 3246.6666666666665;
    QTest::newRow("all fields 99") << "Duration: 99:99:99" << 362439.0 << 40257.666666666664;
    QTest::newRow("all fields 99 with fraction")
        << "Duration: 99:99:99.99" << 362439 + double(0.99f) << 40257.77666666773;
    QTest::newRow("long fraction")
        << "Duration: 00:10:00.123456789" << 600 + double(0.123456789f) << 53.347050754560364;
    QTest::newRow("two blanks after the colon") << "Duration:  00:10:00" << 0.0 << -13.333333333333334;
    QTest::newRow("empty text") << "" << 0.0 << -13.333333333333334;
}

void ProbeTest::parseDuration_givesDurationAndInterval()
{
    QFETCH(QString, probeText);
    QFETCH(double, duration);
    QFETCH(double, interval);

    const double parsed = parseDuration(probeText);
    QCOMPARE(exact(parsed), exact(duration));
    QCOMPARE(exact(grabIntervalFor(parsed)), exact(interval));
}

void ProbeTest::latin1UpToNul_readsBytesAsLatin1_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("no NUL") << QByteArray("General\nFormat : AVI") << QStringLiteral("General\nFormat : AVI");
    QTest::newRow("cut at the first NUL")
        << QByteArray("abc\0def\0ghi", 11) << QStringLiteral("abc");
    QTest::newRow("NUL first") << QByteArray("\0abc", 4) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("bytes above 127, one character each")
        << QByteArray("\xe9\xa0\xff\x85") << QStringLiteral("\u00e9\u00a0\u00ff\u0085");
    QTest::newRow("UTF-8 is not decoded") << QByteArray("caf\xc3\xa9")
                                          << QStringLiteral("caf\u00c3\u00a9");
}

void ProbeTest::latin1UpToNul_readsBytesAsLatin1()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const QString read = latin1UpToNul(bytes);
    QCOMPARE(read, text);
    QCOMPARE(read.size(), text.size());
}

QTEST_GUILESS_MAIN(ProbeTest)
#include "tst_probe.moc"
