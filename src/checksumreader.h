#pragma once

#include "stop.h"

#include <QString>

#include <future>
#include <optional>

class QProgressDialog;

// Reads a movie's identifier (NapiProjekt::checksum) on a thread of its own,
// from the moment the pass begins, so that a slow disk holds up neither the
// outside programs nor the dialog. A file whose opening never returns (a
// FIFO nobody writes to) cannot keep the tool from exiting, as the thread is
// detached. When the programs open such a file too, their time limits end
// the run; when they never open it, the pass waits for the identifier, the
// dialog live, until the user cancels.
class ChecksumReader final
{
public:
    explicit ChecksumReader(const QString &path);

    // Waits until the identifier is read and puts it in fileHash. Meanwhile
    // the dialog keeps handling input, so a cancel ends the wait:
    // Stop::Cancelled.
    std::optional<Stop> waitKeepingDialogLive(const QProgressDialog &progress, QString &fileHash);

private:
    std::future<QString> checksum;
};
