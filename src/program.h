#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ProgramOutput {
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs an outside program directly (no shell), each argument as one, and
// blocks until it ends: 30 s for the start, then 30 s for the finish. Exit
// codes do not count. When either wait fails, writes failureLine (unless
// empty), kills the program if it still runs and returns nothing.
// `meanwhile`, when given, runs once the start is confirmed, while the
// program works, so that the tool's own work hides behind the program's; the
// program's 30 s to finish are counted after it, so it never uses them up.
std::optional<ProgramOutput> runProgram(const QString &program, const QStringList &arguments,
                                        const QString &failureLine = {},
                                        const std::function<void()> &meanwhile = {});
