#pragma once

#include <QString>

// The diagnostic lines on standard error keep the shape that scripts around
// the tool have always read: every item is followed by one blank, and a
// string item stands between double quotes, unescaped.
QString debugTextItem(const QString &text);
QString debugStringItem(const QString &text);

// Writes one line, as UTF-8 and followed by a newline, straight to standard
// error and flushes it. Every line of the tool's own goes through here.
void writeDebugLine(const QString &line);
