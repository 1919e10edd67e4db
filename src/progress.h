#pragma once

#include <QString>

#include <functional>

class QProgressDialog;

// Shows how far a step has come; returns false once the user has cancelled.
using StepReport = std::function<bool(int value, const QString &label)>;

// Sets the dialog's value and label, lets pending input reach it and then
// tells whether it was cancelled.
bool showStep(QProgressDialog &dialog, int value, const QString &label);
