// How a movie path is spelt for mediainfo, for ffmpeg and for QFile: as
// given, unless that reader would take it for something other than the file.

#include "moviepath.h"

#include <QtTest>

class MoviePathTest : public QObject
{
    Q_OBJECT

private slots:
    void spellings_prefixOnlyNamesTheReaderWouldMisread_data();
    void spellings_prefixOnlyNamesTheReaderWouldMisread();
};

void MoviePathTest::spellings_prefixOnlyNamesTheReaderWouldMisread_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("forMediainfo");
    QTest::addColumn<QString>("forFfmpeg");
    QTest::addColumn<QString>("onDisk");

    const auto asGiven = [](const char *row, const QString &path) {
        QTest::newRow(row) << path << path << path << path;
    };
    asGiven("absolute path", "/movies/a b.mp4");
    asGiven("absolute path with a colon", "/movies/Film: 2.mp4");
    asGiven("ordinary relative name", "film.mkv");
    asGiven("relative path with directory", "sub/dir.mp4");
    asGiven("parent directory", "../a.mp4");
    asGiven("already dotted", "./a.mp4");
    asGiven("dash inside", "a-b.mp4");
    asGiven("Polish letters and blanks", QStringLiteral("żółć ęą.mp4"));
    asGiven("empty", "");
    asGiven("subfile without a colon", "subfile,x.mp4");
    asGiven("colon after a slash", "dir/a:b");
    asGiven("double slash without a colon", "dir//a.mp4");
    asGiven("underscore ends the run before the colon", "a_b:x.mp4");
    asGiven("blank ends the run before the colon", "a b:x.mp4");
    asGiven("non-ASCII letter ends the run before the colon", QStringLiteral("é:x.mp4"));

    // Options to mediainfo; only "-" alone is something else to ffmpeg,
    // which reads whatever follows -i as the input's name.
    QTest::newRow("option-like name") << "--LogFile=x.mp4" << "./--LogFile=x.mp4" << "--LogFile=x.mp4"
                                      << "--LogFile=x.mp4";
    QTest::newRow("leading dash") << "-dash.mp4" << "./-dash.mp4" << "-dash.mp4" << "-dash.mp4";
    QTest::newRow("option of both programs") << "-i" << "./-i" << "-i" << "-i";
    QTest::newRow("single dash, standard input to ffmpeg") << "-" << "./-" << "./-" << "-";

    // Protocols to ffmpeg, files to mediainfo.
    QTest::newRow("word and colon") << "Film: part 2.mp4" << "Film: part 2.mp4" << "./Film: part 2.mp4"
                                    << "Film: part 2.mp4";
    QTest::newRow("every scheme character") << "a+b.c-d:x" << "a+b.c-d:x" << "./a+b.c-d:x" << "a+b.c-d:x";
    QTest::newRow("protocol name") << "file:x.mp4" << "file:x.mp4" << "./file:x.mp4" << "file:x.mp4";
    QTest::newRow("drive-like name") << "C:x" << "C:x" << "./C:x" << "C:x";
    QTest::newRow("digit and colon") << "1:x" << "1:x" << "./1:x" << "1:x";
    QTest::newRow("colon last") << "x.mp4:" << "x.mp4:" << "./x.mp4:" << "x.mp4:";
    QTest::newRow("colon before a slash") << "x:/b.mp4" << "x:/b.mp4" << "./x:/b.mp4" << "x:/b.mp4";
    QTest::newRow("subfile with a later colon") << "subfile,x:y.mp4" << "subfile,x:y.mp4"
                                                << "./subfile,x:y.mp4" << "subfile,x:y.mp4";

    // A Qt resource to QFile, and an empty protocol to ffmpeg.
    QTest::newRow("colon first") << ":first.mp4" << ":first.mp4" << "./:first.mp4" << "./:first.mp4";
    QTest::newRow("colon and slash first") << ":/a.mp4" << ":/a.mp4" << "./:/a.mp4" << "./:/a.mp4";
    QTest::newRow("dash then colon") << "-:x.mp4" << "./-:x.mp4" << "./-:x.mp4" << "-:x.mp4";

    // Addresses to mediainfo: the slashes after each colon folded into one.
    QTest::newRow("folder ending in a colon") << "a://b.mp4" << "a:/b.mp4" << "./a://b.mp4" << "a://b.mp4";
    QTest::newRow("web address") << "http://x.mp4" << "http:/x.mp4" << "./http://x.mp4" << "http://x.mp4";
    QTest::newRow("absolute, three slashes") << "/movies/a:///b.mp4" << "/movies/a:/b.mp4"
                                             << "/movies/a:///b.mp4" << "/movies/a:///b.mp4";
    QTest::newRow("already dotted address") << "./a://b.mp4" << "./a:/b.mp4" << "./a://b.mp4" << "./a://b.mp4";
    QTest::newRow("two colons, other slashes kept") << "a://b//c:///d.mp4" << "a:/b//c:/d.mp4"
                                                    << "./a://b//c:///d.mp4" << "a://b//c:///d.mp4";
    QTest::newRow("dash and address") << "-a://b.mp4" << "./-a:/b.mp4" << "./-a://b.mp4" << "-a://b.mp4";
    QTest::newRow("colon and two slashes first") << "://x.mp4" << ":/x.mp4" << "./://x.mp4" << "./://x.mp4";
}

void MoviePathTest::spellings_prefixOnlyNamesTheReaderWouldMisread()
{
    QFETCH(QString, path);
    QFETCH(QString, forMediainfo);
    QFETCH(QString, forFfmpeg);
    QFETCH(QString, onDisk);

    QCOMPARE(pathForMediainfo(path), forMediainfo);
    QCOMPARE(pathForFfmpeg(path), forFfmpeg);
    QCOMPARE(pathOnDisk(path), onDisk);
}

QTEST_GUILESS_MAIN(MoviePathTest)
#include "tst_moviepath.moc"
