#pragma once

#include "stop.h"

#include <QString>

#include <future>
#include <optional>

class QProgressDialog;

// A movie's identifier (NapiProjekt::checksum), read on a thread of its own
// from the moment the pass begins. A slow disk then holds up neither the
// outside programs nor the dialog, and a file whose opening never returns (a
// FIFO nobody writes to) cannot hang the run: the programs' time limits end
// it as they would without the read.
class PendingChecksum final
{
public:
    explicit PendingChecksum(const QString &path);

    // The identifier, once read. While it is not, the dialog keeps handling
    // input, so a cancel ends the wait: Stop::Cancelled.
    std::optional<Stop> take(const QProgressDialog &progress, QString &fileHash);

private:
    std::future<QString> checksum;
};
