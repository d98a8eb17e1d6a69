/*
 * Turns plain numbers into short texts for the display, dividing by 1000 until the figure is short
 * enough or the largest unit is reached; nothing is kept between calls.
 */
#include "scope/scopeformat.h"

#include <QStringList>
#include <cmath>

namespace ScopeFormat {

QString formatTimeWithUnit(double value)
{
    // Taken toward zero in double: times beyond the int range keep their digits.
    if (std::fmod(std::trunc(value), 1000.0) == 0.0)
        return QString::number(value / 1000.0, 'f', 0) + QStringLiteral("ms");

    static const char *const units[] = {"us", "ms", "s"};
    double v = value;
    int i = 0;
    // The bound on i keeps units[i] inside the table. 123456 needs one division and reads 123.5ms.
    while (std::fabs(v) >= 100000.0 && i < 2) {
        v /= 1000.0;
        ++i;
    }
    return QString::number(v, 'f', 1) + QLatin1String(units[i]);
}

QString formatFrequencyWithUnit(double value)
{
    static const char *const units[] = {"Hz", "kHz", "MHz", "GHz"};
    double v = value;
    int i = 0;
    while (v >= 100000.0 && i < 3) {
        v /= 1000.0;
        ++i;
    }
    return QString::number(v, 'f', 1) + QLatin1String(units[i]);
}

} // namespace ScopeFormat
