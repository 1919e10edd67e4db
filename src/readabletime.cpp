#include "readabletime.h"

#include <cmath>

QString ReadableTime(float seconds)
{
    const double magnitude = std::fabs(double(seconds));
    const double whole = std::isfinite(magnitude) ? std::floor(magnitude + 0.5) : 0.0;
    // Dividing the rounded count keeps 59.6 s from showing as 00:00:60.
    const auto field = [whole](double unit, double modulus) {
        return int(std::fmod(std::floor(whole / unit), modulus));
    };
    return QString::asprintf("%02d:%02d:%02d", field(3600, 24), field(60, 60), field(1, 60));
}
