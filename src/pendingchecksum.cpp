#include "pendingchecksum.h"

#include "record.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <chrono>
#include <thread>

PendingChecksum::PendingChecksum(const QString &path)
{
    std::packaged_task<QString()> read([path] { return NapiProjekt::checksum(path); });
    checksum = read.get_future();
    // Detached: a read blocked for good must not keep the tool from exiting.
    // The task owns everything the thread touches.
    std::thread(std::move(read)).detach();
}

std::optional<Stop> PendingChecksum::take(const QProgressDialog &progress, QString &fileHash)
{
    using namespace std::chrono_literals;
    while (checksum.wait_for(20ms) != std::future_status::ready) {
        QCoreApplication::processEvents();
        if (progress.wasCanceled())
            return Stop::Cancelled;
    }
    fileHash = checksum.get();
    return std::nullopt;
}
