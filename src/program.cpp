#include "program.h"

#include "debugline.h"

#include <QProcess>

namespace {
constexpr int startLimitMs = 30000;
constexpr int finishLimitMs = 30000;

bool startAndFinish(QProcess &process, const std::function<void()> &meanwhile)
{
    if (!process.waitForStarted(startLimitMs))
        return false;
    // The program's time is its own: however long the tool's work meanwhile
    // takes, the program still gets its whole limit to finish.
    if (meanwhile)
        meanwhile();
    return process.waitForFinished(finishLimitMs);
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
        writeDebugLine(QStringLiteral("QProcess: Destroyed while process is still running."));
        process.kill();
        process.waitForFinished();
    }
    return std::nullopt;
}
