// What one frame grab asks of ffmpeg (the seek time text and the argument
// list), the progress label shown for it, and how its output is filed.

#include "grab.h"
#include "imagebytes.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace {
// printf's own %.6g in the C locale: the reference the seek time must match.
QString printfG6(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return QString::fromLatin1(text);
}

// Restores the C library's numeric locale and Qt's default locale on scope exit.
class NumericLocaleGuard
{
public:
    NumericLocaleGuard() : saved(std::setlocale(LC_NUMERIC, nullptr)), savedQt(QLocale()) {}
    ~NumericLocaleGuard()
    {
        std::setlocale(LC_NUMERIC, saved.c_str());
        QLocale::setDefault(savedQt);
    }

private:
    std::string saved;
    QLocale savedQt;
};
} // namespace

class GrabTest : public QObject
{
    Q_OBJECT

private slots:
    void seekTimeText_writesLikePrintfG6_data();
    void seekTimeText_writesLikePrintfG6();
    void seekTimeText_agreesWithPrintfAcrossMagnitudes();
    void seekTimeText_keepsPointUnderCommaLocale();
    void grabStep_givesSeekTextAndLabel_data();
    void grabStep_givesSeekTextAndLabel();
    void grabArguments_asksForOneJpegOnStandardOutput_data();
    void grabArguments_asksForOneJpegOnStandardOutput();
    void addGrab_preparesCellsAheadUpTo333x1024Pixels_data();
    void addGrab_preparesCellsAheadUpTo333x1024Pixels();
};

void GrabTest::seekTimeText_writesLikePrintfG6_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("53.333...") << 480.0 / 9 << "53.3333";
    QTest::newRow("106.666...") << 2 * (480.0 / 9) << "106.667";
    QTest::newRow("whole number, no point") << 160.0 << "160";
    QTest::newRow("90 minutes, first grab") << 5280.0 / 9 << "586.667";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -20.0 / 9 << "-2.22222";
    QTest::newRow("no duration, first grab") << -120.0 / 9 << "-13.3333";
    QTest::newRow("no duration, ninth grab") << -120.0 << "-120";
    QTest::newRow("trailing zeros dropped") << 0.5 << "0.5";
    QTest::newRow("six significant digits") << 1.0 / 3 << "0.333333";
    QTest::newRow("single-precision fraction rounds up") << 10000.15000000596 << "10000.2";
    QTest::newRow("double-precision fraction rounds down") << 10000.15 << "10000.1";

    // Exponent form below 0.0001 and from 999999.5 on.
    QTest::newRow("0.0001 still plain") << 0.0001 << "0.0001";
    QTest::newRow("below 0.0001") << 0.0000999 << "9.99e-05";
    QTest::newRow("rounds up to 0.0001, plain") << 0.000099999995 << "0.0001";
    QTest::newRow("1e-05") << 0.00001 << "1e-05";
    QTest::newRow("negative small") << -0.00001234 << "-1.234e-05";
    QTest::newRow("999999.4 plain") << 999999.4 << "999999";
    QTest::newRow("999999.5 reaches the exponent form") << 999999.5 << "1e+06";
    QTest::newRow("seven digits") << 1234567.0 << "1.23457e+06";
    QTest::newRow("three exponent digits") << 1e100 << "1e+100";
    QTest::newRow("100000 plain") << 100000.0 << "100000";

    // Exact binary ties round to even, as printf does.
    QTest::newRow("tie 999998.5 to even") << 999998.5 << "999998";
    QTest::newRow("tie 999997.5 to even") << 999997.5 << "999998";
    QTest::newRow("tie 100000.5 to even") << 100000.5 << "100000";
    QTest::newRow("tie 12345.25 to even") << 12345.25 << "12345.2";
    QTest::newRow("tie 12345.75 to even") << 12345.75 << "12345.8";
    QTest::newRow("negative zero keeps its sign") << -0.0 << "-0";
}

void GrabTest::seekTimeText_writesLikePrintfG6()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);

    QCOMPARE(seekTimeText(seconds), text);
}

void GrabTest::seekTimeText_agreesWithPrintfAcrossMagnitudes()
{
    // Seek times of real movies, their negatives, and values around every
    // switch between the plain and the exponent form.
    for (int i = 1; i <= 9; ++i) {
        for (double duration = 0; duration < 363000; duration += 97.31) {
            const double seconds = i * ((duration - 120) / 9);
            QCOMPARE(seekTimeText(seconds), printfG6(seconds));
        }
    }
    for (int exponent = -8; exponent <= 8; ++exponent) {
        for (const double mantissa : {1.0, 0.9999995, 0.99999949, 1.0000005, 4.5, 9.999995}) {
            const double value = mantissa * std::pow(10.0, exponent);
            QCOMPARE(seekTimeText(value), printfG6(value));
            QCOMPARE(seekTimeText(-value), printfG6(-value));
        }
    }
}

void GrabTest::seekTimeText_keepsPointUnderCommaLocale()
{
    const NumericLocaleGuard guard;
    const char *locale = std::setlocale(LC_NUMERIC, "pl_PL.UTF-8");
    if (!locale)
        locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!locale)
        QSKIP("no locale with a decimal comma is installed");
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));

    // The locale must really be in force, or the check below proves nothing.
    QCOMPARE(printfG6(1.5), QStringLiteral("1,5"));

    QCOMPARE(seekTimeText(480.0 / 9), QStringLiteral("53.3333"));
    QCOMPARE(seekTimeText(-120.0 / 9), QStringLiteral("-13.3333"));
    QCOMPARE(seekTimeText(1234567.0), QStringLiteral("1.23457e+06"));
    QCOMPARE(seekTimeText(999998.5), QStringLiteral("999998"));
}

void GrabTest::grabStep_givesSeekTextAndLabel_data()
{
    QTest::addColumn<double>("grabInterval");
    QTest::addColumn<int>("grab");
    QTest::addColumn<QString>("seekText");
    QTest::addColumn<QString>("label");

    const double tenMinutes = (600.0 - 120) / 9;
    const char *tenMinuteTexts[] = {"53.3333", "106.667", "160", "213.333", "266.667",
                                    "320", "373.333", "426.667", "480"};
    const char *tenMinuteTimes[] = {"00:00:53", "00:01:47", "00:02:40", "00:03:33", "00:04:27",
                                    "00:05:20", "00:06:13", "00:07:07", "00:08:00"};
    for (int i = 1; i <= 9; ++i)
        QTest::addRow("600 s, grab %d", i)
            << tenMinutes << i << QString::fromLatin1(tenMinuteTexts[i - 1])
            << QStringLiteral("Generowanie miniaturki %1/9 (%2)...").arg(i).arg(QLatin1String(tenMinuteTimes[i - 1]));

    const double noDuration = -120.0 / 9;
    const char *noDurationTexts[] = {"-13.3333", "-26.6667", "-40", "-53.3333", "-66.6667",
                                     "-80", "-93.3333", "-106.667", "-120"};
    const char *noDurationTimes[] = {"00:00:13", "00:00:27", "00:00:40", "00:00:53", "00:01:07",
                                     "00:01:20", "00:01:33", "00:01:47", "00:02:00"};
    for (int i = 1; i <= 9; ++i)
        QTest::addRow("no duration, grab %d", i)
            << noDuration << i << QString::fromLatin1(noDurationTexts[i - 1])
            << QStringLiteral("Generowanie miniaturki %1/9 (%2)...").arg(i).arg(QLatin1String(noDurationTimes[i - 1]));

    for (int i = 1; i <= 9; ++i)
        QTest::addRow("120 s, grab %d", i)
            << 0.0 << i << QStringLiteral("0")
            << QStringLiteral("Generowanie miniaturki %1/9 (00:00:00)...").arg(i);

    QTest::newRow("90 minutes, grab 1")
        << (5400.0 - 120) / 9 << 1 << "586.667" << "Generowanie miniaturki 1/9 (00:09:47)...";
}

void GrabTest::grabStep_givesSeekTextAndLabel()
{
    QFETCH(double, grabInterval);
    QFETCH(int, grab);
    QFETCH(QString, seekText);
    QFETCH(QString, label);

    const double seconds = grab * grabInterval;
    QCOMPARE(seekTimeText(seconds), seekText);
    QCOMPARE(grabLabel(grab, seconds), label);
}

void GrabTest::grabArguments_asksForOneJpegOnStandardOutput_data()
{
    QTest::addColumn<QString>("seekTime");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pathArgument");

    QTest::newRow("absolute path") << "53.3333" << "/movies/Film 1.mp4" << "/movies/Film 1.mp4";
    QTest::newRow("relative name") << "-13.3333" << "film.avi" << "film.avi";
    QTest::newRow("option-like name, read as a name after -i") << "0" << "-y" << "-y";
    QTest::newRow("standard input's name") << "0" << "-" << "./-";
    QTest::newRow("colon name") << "1e+06" << "Film: part 2.mp4" << "./Film: part 2.mp4";
}

void GrabTest::grabArguments_asksForOneJpegOnStandardOutput()
{
    QFETCH(QString, seekTime);
    QFETCH(QString, path);
    QFETCH(QString, pathArgument);

    const QStringList expected{"-ss", seekTime, "-i", pathArgument, "-f", "mjpeg",
                               "-vframes", "1", "-y", "-an", "pipe:1"};
    QCOMPARE(grabArguments(seekTime, path), expected);
}

void GrabTest::addGrab_preparesCellsAheadUpTo333x1024Pixels_data()
{
    QTest::addColumn<QSize>("frame"); // empty: the grab delivered nothing
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<bool>("preparedAhead");

    QTest::newRow("1280x720, 333 x 187") << QSize(1280, 720) << QSize(333, 187) << true;
    QTest::newRow("nothing delivered, 333 x 333") << QSize() << QSize(333, 333) << true;
    QTest::newRow("333x1024, 333 x 1024") << QSize(333, 1024) << QSize(333, 1024) << true;
    QTest::newRow("333x1025, 333 x 1025") << QSize(333, 1025) << QSize(333, 1025) << false;
    QTest::newRow("16x640, 249 x 9999") << QSize(16, 640) << QSize(249, 9999) << false;
}

void GrabTest::addGrab_preparesCellsAheadUpTo333x1024Pixels()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, cell);
    QFETCH(bool, preparedAhead);

    QByteArray output;
    if (!frame.isEmpty()) {
        QImage picture(frame, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        output = encodedImage(picture, "JPG");
    }
    Frames frames;
    addGrab(frames, output);

    QCOMPARE(frames.grabbed, QList<QByteArray>{output});
    QCOMPARE(frames.pictures.size(), 1);
    QCOMPARE(frames.pictures.first().size(), frame.isEmpty() ? QSize(0, 0) : frame);
    QCOMPARE(frames.cells.size(), 1);
    const PreparedCell &prepared = frames.cells.first();
    if (preparedAhead) {
        QCOMPARE(prepared.cellSize, cell);
        QCOMPARE(prepared.picture.size(), frame.isEmpty() ? QSize(0, 0) : cell);
        QCOMPARE(prepared.shadow.size(), frame.isEmpty() ? QSize(6, 6) : cell + QSize(6, 6));
    } else {
        // Left to the drawing, which prepares a cell of no valid size anew.
        QVERIFY(!prepared.cellSize.isValid());
        QVERIFY(prepared.picture.isNull());
        QVERIFY(prepared.shadow.isNull());
    }
}

QTEST_MAIN(GrabTest)
#include "tst_grab.moc"
