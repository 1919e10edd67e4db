#include "program.h"

#include "debugline.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

namespace {
constexpr int startLimitMs = 30000;
constexpr int finishLimitMs = 30000;

bool startAndFinish(QProcess &process, const std::function<void()> &meanwhile)
{
    if (!process.waitForStarted(startLimitMs))
        return false;
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (meanwhile)
        meanwhile();
    return process.waitForFinished(int(std::max<qint64>(0, finishLimitMs - sinceStart.elapsed())));
}
} // namespace

std::optional<ProgramOutput> runProgram(const QString &program, const QStringList &arguments,
                                        const QString &failureLine, const std::function<void()> &meanwhile)
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    if (startAndFinish(process, meanwhile))
        return ProgramOutput{process.readAllStandardOutput(), process.readAllStandardError()};

    if (!failureLine.isEmpty())
        writeDebugLine(debugTextItem(failureLine));
    if (process.state() != QProcess::NotRunning) {
        // Say it in the words users have always seen, then do what QProcess's
        // destructor would do, so that it stays quiet.
        qWarning("QProcess: Destroyed while process is still running.");
        process.kill();
        process.waitForFinished();
    }
    return std::nullopt;
}

QString pathArgument(const QString &path)
{
    if (path.startsWith(u'/'))
        return path;
    return QStringLiteral("./") + path;
}
