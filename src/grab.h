#pragma once

#include "frames.h"
#include "stop.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QProgressDialog;

// Files a grab's output in grab order, output that does not decode leaving a
// null picture in its place, and prepares its cell for the sheet that the
// frames so far would give, unless the cell is too large to keep nine of.
void addGrab(Frames &frames, const QByteArray &output);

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
