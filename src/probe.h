#pragma once

#include "stop.h"

#include <QString>

#include <optional>

struct File;

// The movie's duration in seconds from ffmpeg's diagnostic text: the first
// "Duration: HH:MM:SS[.fraction]" only, the fraction in single precision as
// the duration has always been read; 0 when there is none.
double parseDuration(const QString &probeText);

// Seconds between the nine grabs: the ninth falls 120 s before the end.
// Negative for movies under two minutes and for unknown durations.
double grabIntervalFor(double duration);

// Runs mediainfo (its text into record.mediaInfo) and the duration probe.
// Ends the run when either program does not start or finish in time.
std::optional<Stop> probeMovie(const QString &path, File &record, double &grabInterval);
