#pragma once

#include <QString>

// A time as "hh:mm:ss": the sign dropped, rounded once to whole seconds (a
// half up), hours wrapping at 24. Non-finite times read as 00:00:00.
QString ReadableTime(float seconds);
