// The screenshot draw: scaling a draw into a range, and the per-thread sequence behind it.

#include "random.h"

#include <QSet>
#include <QtTest>

#include <climits>
#include <cstdlib>
#include <thread>

class RandomTest : public QObject
{
    Q_OBJECT

private slots:
    void randomBetween_scalesDrawIntoRange_data();
    void randomBetween_scalesDrawIntoRange();
    void nextRandom_followsRandRFromTheSeed_data();
    void nextRandom_followsRandRFromTheSeed();
    void nextRandom_sameSeed_givesSameSequence();
    void nextRandom_eachThreadHasItsOwnSequence();
    void random_drawsFromTheSequence();
};

void RandomTest::randomBetween_scalesDrawIntoRange_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("result");

    QTest::newRow("0..4, r 0") << 0 << 0 << 4 << 0;
    QTest::newRow("0..4, r 2^30") << 1073741824 << 0 << 4 << 2;
    QTest::newRow("0..4, largest r never gives high") << 2147483647 << 0 << 4 << 3;
    QTest::newRow("7..7, r 0") << 0 << 7 << 7 << 7;
    QTest::newRow("7..7, largest r") << 2147483647 << 7 << 7 << 7;
    QTest::newRow("0..-1, r 0") << 0 << 0 << -1 << 0;
    QTest::newRow("0..-1, largest r truncates toward zero") << 2147483647 << 0 << -1 << 0;
    QTest::newRow("5..0, r 0") << 0 << 5 << 0 << 5;
    QTest::newRow("5..0, largest r never gives 0") << 2147483647 << 5 << 0 << 1;
    QTest::newRow("5..0, r 2^30") << 1073741824 << 5 << 0 << 3;
    QTest::newRow("0..14, r just under a step") << 153391689 << 0 << 14 << 0;
    QTest::newRow("0..14, r at a step") << 153391690 << 0 << 14 << 1;

    // Products up to 62 bits must neither overflow nor lose bits.
    QTest::newRow("0..INT_MAX, largest r") << INT_MAX << 0 << INT_MAX << INT_MAX - 1;
    QTest::newRow("0..INT_MAX, r 2^30") << 1073741824 << 0 << INT_MAX << 1073741823;
    QTest::newRow("INT_MIN..-1, r 0") << 0 << INT_MIN << -1 << INT_MIN;
    QTest::newRow("INT_MIN..-1, largest r") << INT_MAX << INT_MIN << -1 << -2;
    QTest::newRow("INT_MAX..0, largest r") << INT_MAX << INT_MAX << 0 << 1;
    QTest::newRow("INT_MAX..0, r 0") << 0 << INT_MAX << 0 << INT_MAX;
    QTest::newRow("-1..INT_MAX-1, largest r") << INT_MAX << -1 << INT_MAX - 1 << INT_MAX - 2;
}

void RandomTest::randomBetween_scalesDrawIntoRange()
{
    QFETCH(int, r);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, result);

    QCOMPARE(randomBetween(r, low, high), result);
}

void RandomTest::nextRandom_followsRandRFromTheSeed_data()
{
    QTest::addColumn<unsigned int>("seed");

    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 0") << 0u;
    QTest::newRow("a time in seconds") << 1700000000u;
    QTest::newRow("largest seed") << UINT_MAX;
}

void RandomTest::nextRandom_followsRandRFromTheSeed()
{
    QFETCH(unsigned int, seed);

    seedRandom(seed);
    unsigned int reference = seed;
    for (int i = 0; i < 1000; ++i) {
        const int value = nextRandom();
        QCOMPARE(value, rand_r(&reference));
        QVERIFY(value >= 0 && value <= 2147483647);
    }
}

void RandomTest::nextRandom_sameSeed_givesSameSequence()
{
    seedRandom(42);
    QList<int> first;
    for (int i = 0; i < 20; ++i)
        first.append(nextRandom());
    seedRandom(42);
    QList<int> second;
    for (int i = 0; i < 20; ++i)
        second.append(nextRandom());
    QCOMPARE(second, first);

    seedRandom(43);
    QList<int> other;
    for (int i = 0; i < 20; ++i)
        other.append(nextRandom());
    QVERIFY(other != first);
}

void RandomTest::nextRandom_eachThreadHasItsOwnSequence()
{
    seedRandom(1234);
    unsigned int reference = 1234;
    QCOMPARE(nextRandom(), rand_r(&reference));

    // A new thread starts as if seeded with 1 and leaves this thread's sequence alone.
    QList<int> inThread;
    std::thread([&inThread] {
        for (int i = 0; i < 5; ++i)
            inThread.append(nextRandom());
    }).join();
    unsigned int unseeded = 1;
    for (int value : inThread)
        QCOMPARE(value, rand_r(&unseeded));

    QCOMPARE(nextRandom(), rand_r(&reference));
}

void RandomTest::random_drawsFromTheSequence()
{
    // Random(0, 14), as for a pool of 14 candidates: the upper bound is
    // exclusive, so the draws are the indexes 0 to 13, every one of them, the
    // last one too, and never 14. That the screenshot draw passes the pool's
    // size as that bound is checked with the uploads, in tst_uploader.
    seedRandom(99);
    unsigned int reference = 99;
    QSet<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int r = rand_r(&reference);
        const int expected = int(qint64(r) * 14 / 2147483648LL);
        const int drawn = Random(0, 14);
        QCOMPARE(drawn, expected);
        QVERIFY(drawn >= 0 && drawn <= 13);
        seen.insert(drawn);
    }
    QCOMPARE(seen.size(), 14);
}

QTEST_GUILESS_MAIN(RandomTest)
#include "tst_random.moc"
