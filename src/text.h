#pragma once

#include <QString>

class QByteArray;

// What the outside programs print and what the image host answers is read
// byte by byte as Latin-1, and stops at the first NUL byte (all bytes when
// there is none).
QString latin1UpToNul(const QByteArray &bytes);
