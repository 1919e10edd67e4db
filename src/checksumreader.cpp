#include "checksumreader.h"

#include "record.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <chrono>
#include <thread>

ChecksumReader::ChecksumReader(const QString &path)
{
    std::packaged_task<QString()> read([path] { return NapiProjekt::checksum(path); });
    checksum = read.get_future();
    // The task owns everything the thread touches.
    std::thread(std::move(read)).detach();
}

std::optional<Stop> ChecksumReader::waitKeepingDialogLive(const QProgressDialog &progress, QString &fileHash)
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
