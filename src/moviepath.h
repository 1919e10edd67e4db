#pragma once

#include <QString>

// A movie path as the user gave it, spelt for each of its readers so that
// every one of them reads the very file that the user named. Only names a
// reader would take for something else are spelt otherwise, in a way that
// names the same file; every other name reaches it as given, so that
// mediainfo's text names the file the way the user did.

// mediainfo takes any argument that starts with "-" for an option, which
// "./" in front mends. And it takes any name that contains "://" for an
// address, with "./" in front or even when absolute: each run of slashes
// after a colon is folded into one, which names the same file.
QString pathForMediainfo(const QString &path);

// ffmpeg takes "-" for its standard input and opens a name as a protocol
// when it starts with a run of letters, digits, "+", "-" and "." (even an
// empty one) and a colon ("Film: part 2.mkv"), or with "subfile," and has a
// colon further on.
QString pathForFfmpeg(const QString &path);

// QFile takes a name that starts with ":" for one of Qt's own resources.
QString pathOnDisk(const QString &path);
