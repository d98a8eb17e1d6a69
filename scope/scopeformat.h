#pragma once
#include <QString>

// Texts of times and frequencies shown by the scope (read-outs and value tags).
namespace ScopeFormat {

// A time in microseconds: a whole number of milliseconds (0 included, the value taken
// toward zero) as milliseconds without decimals ("0ms", "2000ms"); otherwise one decimal
// in "us", or in "ms" or "s" once the magnitude reaches 100000 of the smaller unit
// ("1500.5us", "150.5ms").
QString formatTimeWithUnit(double value);

// A frequency in hertz with one decimal, in "Hz", "kHz", "MHz" or "GHz": divided by 1000
// while it is 100000 or more, at most three times ("500.0Hz", "250.0kHz"). Negative
// values are never scaled.
QString formatFrequencyWithUnit(double value);

} // namespace ScopeFormat
