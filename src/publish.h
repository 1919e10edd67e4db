#pragma once

#include "stop.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct File;
class QProgressDialog;

// The publishing site's form: every movie's mediainfo text joined by
// "{splitter}" (mi) and sheet link joined by ";" (th), the first non-empty
// base name (fn) and identifier (id), and every screenshot link followed by
// ";" (sc).
struct FormValues {
    QString mi;
    QString th;
    QString fn;
    QString sc;
    QString id;
};

FormValues formValues(const QList<File> &records, const QStringList &screenshotUrls);

// application/x-www-form-urlencoded, the values percent-encoded from UTF-8
// (id, hexadecimal digits only, as it is).
QByteArray formBody(const FormValues &values);

// The site's page for the release with identifier id.
QString releasePageUrl(const QString &id);

// Posts the form, then shows the release page in the browser, or its address
// in a warning box when the desktop cannot open it.
std::optional<Stop> publish(const QList<File> &records, const QStringList &screenshotUrls,
                            const QProgressDialog &progress);
