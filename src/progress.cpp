#include "progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

bool showStep(QProgressDialog &dialog, int value, const QString &label)
{
    dialog.setValue(value);
    dialog.setLabelText(label);
    // Qt 6's setValue handles pending input only once the dialog's own show
    // timer has fired, and the main loop never runs: without this a click on
    // Cancel during grabbing would wait for the uploads.
    QCoreApplication::processEvents();
    return !dialog.wasCanceled();
}
