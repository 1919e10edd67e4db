#include "record.h"

#include "moviepath.h"

#include <QCryptographicHash>
#include <QFile>

namespace {
// Only the head of the file counts, so huge movies cost no more than small ones.
constexpr qint64 identifiedPrefix = 10 * 1024 * 1024;
} // namespace

QString NapiProjekt::checksum(QString path)
{
    QFile file(pathOnDisk(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(identifiedPrefix);
    file.close();
    return QString::fromLatin1(QCryptographicHash::hash(head, QCryptographicHash::Md5).toHex());
}
