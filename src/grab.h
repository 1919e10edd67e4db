#pragma once

#include "sheet.h"
#include "stop.h"

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QProgressDialog;

inline constexpr int grabCount = 9;

struct Frames {
    QList<QByteArray> grabbed;  // each grab's output as ffmpeg delivered it, in grab order
    QList<QPixmap> pictures;    // the same decoded; null where nothing decoded
    QSize size{-1, -1};         // size of the last grab that decoded, (-1, -1) when none did
    QList<PreparedCell> cells;  // each picture made ready for the cell size its grab implied
};

// Files a grab's output in grab order, output that does not decode leaving a
// null picture in its place, and prepares its cell for the sheet that the
// frames so far would give.
void addGrab(Frames &frames, const QByteArray &output);

// A grab's output as a picture, its format read from the data; a null
// picture when it does not decode (nothing delivered, say).
QPixmap decodedFrame(const QByteArray &grabbed);

// A seek time as printf's %.6g writes it in the C locale, whatever the user's locale.
QString seekTimeText(double seconds);

// ffmpeg's arguments for one JPEG frame at seekTime on its standard output.
QStringList grabArguments(const QString &seekTime, const QString &moviePath);

// The dialog's label while grab `grab` (1 to 9) at `seconds` is taken.
QString grabLabel(int grab, double seconds);

// Grabs the nine frames at 1 to 9 times grabInterval, one ffmpeg run each,
// and warns once when none of them decoded.
std::optional<Stop> grabFrames(const QString &path, double grabInterval, QProgressDialog &progress,
                               Frames &frames);
