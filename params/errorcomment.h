#pragma once
#include <QMap>
#include <QString>

// The error-state objects describe their bits in their comment text, one line per bit:
//   "Bit3:Drive overtemperature(OT):Power module too hot."
// the first run of digits before the first ":" is the bit, the text between the first and
// the second ":" (cut before its first "(") the description. Lines without ":" are
// headings and give nothing.
namespace ErrorComment {

// Bit -> description for every described bit below bitLength (a length of 0 or above 32,
// as for an object the dictionary does not type, counts as 32). A later line for the same
// bit replaces the earlier one. Descriptions are kept as written, spaces included.
QMap<int, QString> parse(const QString &comment, int bitLength);

// The text of a bit's mask box: its value in hexadecimal, at least four digits ("0008").
QString maskBoxText(int bit);

} // namespace ErrorComment
