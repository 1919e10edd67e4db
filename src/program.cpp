#include "program.h"

#include "debugline.h"

#include <QProcess>

namespace {
constexpr int startLimitMs = 30000;
constexpr int finishLimitMs = 30000;
} // namespace

std::optional<ProgramOutput> runProgram(const QString &program, const QStringList &arguments,
                                        const QString &failureLine)
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    if (process.waitForStarted(startLimitMs) && process.waitForFinished(finishLimitMs))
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
