// The hh:mm:ss text shown for a grab time in the progress label and on the sheet.

#include "readabletime.h"

#include <QtTest>

class ReadableTimeTest : public QObject
{
    Q_OBJECT

private slots:
    void readableTime_roundsOnceThenSplits_data();
    void readableTime_roundsOnceThenSplits();
};

void ReadableTimeTest::readableTime_roundsOnceThenSplits_data()
{
    QTest::addColumn<float>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0f << "00:00:00";
    QTest::newRow("half rounds up") << 0.5f << "00:00:01";
    QTest::newRow("small negative rounds to zero") << -0.4f << "00:00:00";
    QTest::newRow("59.4") << 59.4f << "00:00:59";
    QTest::newRow("59.5 carries into minutes") << 59.5f << "00:01:00";
    QTest::newRow("59.6 never shows 60 seconds") << 59.6f << "00:01:00";
    QTest::newRow("90") << 90.0f << "00:01:30";
    QTest::newRow("3599.6 never shows 60 minutes") << 3599.6f << "01:00:00";
    QTest::newRow("5400") << 5400.0f << "01:30:00";
    QTest::newRow("86399.6 wraps after rounding") << 86399.6f << "00:00:00";
    QTest::newRow("90000 wraps to one hour") << 90000.0f << "01:00:00";
    QTest::newRow("-13.3") << -13.3f << "00:00:13";

    // The sign is dropped before rounding, so a negative half rounds away from zero too.
    QTest::newRow("13.3 same as -13.3") << 13.3f << "00:00:13";
    QTest::newRow("-0.5") << -0.5f << "00:00:01";
    QTest::newRow("negative zero") << -0.0f << "00:00:00";
    QTest::newRow("-120") << -120.0f << "00:02:00";
    QTest::newRow("-119.6") << -119.6f << "00:02:00";
    // Half up, not half to even.
    QTest::newRow("2.5 rounds up") << 2.5f << "00:00:03";
    QTest::newRow("0.49 rounds down") << 0.49f << "00:00:00";

    QTest::newRow("last second of a day") << 86399.4f << "23:59:59";
    QTest::newRow("exactly a day") << 86400.0f << "00:00:00";
    QTest::newRow("99:59:59 wraps to 03") << 359999.0f << "03:59:59";
    QTest::newRow("100:59:59 wraps to 04") << 363599.0f << "04:59:59";
    QTest::newRow("longest parsable duration") << 362439.0f << "04:40:39";
}

void ReadableTimeTest::readableTime_roundsOnceThenSplits()
{
    QFETCH(float, seconds);
    QFETCH(QString, text);

    QCOMPARE(ReadableTime(seconds), text);
}

QTEST_GUILESS_MAIN(ReadableTimeTest)
#include "tst_readabletime.moc"
