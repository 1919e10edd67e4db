// The shape of the diagnostic lines: every item followed by a blank, a string
// item quoted but not escaped, and each line reaching standard error as UTF-8
// with its newline, whatever Qt's logging rules and message pattern say.

#include "debugline.h"

#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {
QList<QPair<QtMsgType, QString>> captured;

void capture(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    captured.append({type, message});
}

// The bytes that reach file descriptor 2 while `lines` are written, read
// back before anything else flushes standard error.
QByteArray standardErrorWhileWriting(const QStringList &lines)
{
    QTemporaryFile file;
    if (!file.open())
        return "cannot open a temporary file";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    for (const QString &line : lines)
        writeDebugLine(line);
    QFile written(file.fileName());
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : "cannot read back";
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return bytes;
}
} // namespace

class DebugLineTest : public QObject
{
    Q_OBJECT

private slots:
    void debugItems_keepTheirTrailingBlank_data();
    void debugItems_keepTheirTrailingBlank();
    void writeDebugLine_writesUtf8LinesPastQtLogging_data();
    void writeDebugLine_writesUtf8LinesPastQtLogging();
};

void DebugLineTest::debugItems_keepTheirTrailingBlank_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("textItem");
    QTest::addColumn<QString>("stringItem");

    QTest::newRow("failure line") << "Could not start mediainfo" << "Could not start mediainfo "
                                  << "\"Could not start mediainfo\" ";
    QTest::newRow("final url") << "Final url: http://site/generator/?id="
                               << "Final url: http://site/generator/?id= "
                               << "\"Final url: http://site/generator/?id=\" ";
    QTest::newRow("quote and backslash unescaped") << "a\"b\\c" << "a\"b\\c "
                                                   << "\"a\"b\\c\" ";
    QTest::newRow("non-ASCII unescaped") << QStringLiteral("\u0142\u00e9") << QStringLiteral("\u0142\u00e9 ")
                                         << QStringLiteral("\"\u0142\u00e9\" ");
    QTest::newRow("empty") << "" << " " << "\"\" ";
}

void DebugLineTest::debugItems_keepTheirTrailingBlank()
{
    QFETCH(QString, text);
    QFETCH(QString, textItem);
    QFETCH(QString, stringItem);

    QCOMPARE(debugTextItem(text), textItem);
    QCOMPARE(debugStringItem(text), stringItem);
}

void DebugLineTest::writeDebugLine_writesUtf8LinesPastQtLogging_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("failure line") << QStringList{"Could not start mediainfo "}
                                  << QByteArray("Could not start mediainfo \n");
    QTest::newRow("final url, quoted and unescaped")
        << QStringList{"\"Final url: http://site/generator/?id=a\\b\" "}
        << QByteArray("\"Final url: http://site/generator/?id=a\\b\" \n");
    QTest::newRow("printf directives written as they are") << QStringList{"100% %s %n %%"}
                                                           << QByteArray("100% %s %n %%\n");
    QTest::newRow("non-ASCII as UTF-8") << QStringList{QStringLiteral("\u0142\u00e9 ")}
                                        << QByteArray("\xc5\x82\xc3\xa9 \n");
    QTest::newRow("empty line") << QStringList{""} << QByteArray("\n");
    QTest::newRow("failure then process line, in order")
        << QStringList{"Could not start ffmpeg ", "QProcess: Destroyed while process is still running."}
        << QByteArray("Could not start ffmpeg \nQProcess: Destroyed while process is still running.\n");
}

void DebugLineTest::writeDebugLine_writesUtf8LinesPastQtLogging()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);

    // Qt's message handler never sees the lines...
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const QByteArray pastHandler = standardErrorWhileWriting(lines);
    qInstallMessageHandler(previous);
    QCOMPARE(pastHandler, bytes);
    QCOMPARE(captured.size(), 0);

    // ...and neither rules that switch all of Qt's output off nor a message
    // pattern change a byte of them.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qSetMessagePattern(QStringLiteral("%{time} [%{type}] %{message}"));
    const QByteArray pastRules = standardErrorWhileWriting(lines);
    qSetMessagePattern(QString());
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(pastRules, bytes);
}

QTEST_GUILESS_MAIN(DebugLineTest)
#include "tst_debugline.moc"
