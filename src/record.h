#pragma once

#include <QString>

// What one processed movie leaves behind. All four fields start null.
struct File {
    QString fileHash;     // NapiProjekt::checksum of the movie, or null when it could not be read
    QString thumbnailUrl; // direct link of the uploaded sheet, empty when the upload gave none
    QString baseName;     // file name without directory and last extension
    QString mediaInfo;    // what mediainfo printed for the movie
};

struct NapiProjekt {
    // The movie's identifier: MD5 of its first 10 MiB as 32 lowercase hex
    // digits; a null string when the file cannot be opened for reading. The
    // path is a file's, even one that starts with ":".
    static QString checksum(QString path);
};
