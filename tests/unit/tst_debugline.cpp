// The shape of the diagnostic lines: every item followed by a blank, a string
// item quoted but not escaped, and the line reaching the message handler as built.

#include "debugline.h"

#include <QtTest>

namespace {
QList<QPair<QtMsgType, QString>> captured;

void capture(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    captured.append({type, message});
}
} // namespace

class DebugLineTest : public QObject
{
    Q_OBJECT

private slots:
    void debugItems_keepTheirTrailingBlank_data();
    void debugItems_keepTheirTrailingBlank();
    void writeDebugLine_passesLineUnchanged();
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

void DebugLineTest::writeDebugLine_passesLineUnchanged()
{
    const QString line = QStringLiteral("\"Final url: http://site/generator/?id=a\\b \u0142\" ");
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    writeDebugLine(line);
    qInstallMessageHandler(previous);

    QCOMPARE(captured.size(), 1);
    QCOMPARE(captured.first().first, QtDebugMsg);
    QCOMPARE(captured.first().second, line);
}

QTEST_GUILESS_MAIN(DebugLineTest)
#include "tst_debugline.moc"
