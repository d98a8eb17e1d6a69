/*
 * Converts integers to and from text, answering a fixed fallback number where the text does not
 * read.
 */
#include "core/dataconvert.h"

#include <QRegularExpression>

QString DataConvert::intToHex(int value)
{
    // Widened to 64 bits so a negative value shows its 64-bit two's complement.
    return QString::number(static_cast<qulonglong>(static_cast<qlonglong>(value)), 16).toUpper();
}

QString DataConvert::uintToHex(uint value)
{
    return QString::number(value, 16).toUpper();
}

int DataConvert::firstNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch match = digits.match(text);
    if (!match.hasMatch())
        return -1;
    // "axis 12b3" gives 12; a run such as 99999999999 overflows, clears ok and gives 0, so -1
    // still means no digits.
    bool ok = false;
    const int value = match.captured(0).toInt(&ok, 10);
    return ok ? value : 0;
}

QString DataConvert::cleanHex(QString text)
{
    if (text.startsWith(QLatin1String("0x")))
        text.remove(0, 2);
    text.remove(QLatin1Char(' '));
    return text;
}

uint DataConvert::hexToUInt(QString text)
{
    // A failed read and a true zero both give 0, so callers cannot tell them apart.
    bool ok = false;
    const uint value = cleanHex(std::move(text)).toUInt(&ok, 16);
    return ok ? value : 0;
}

int DataConvert::hexToInt(QString text)
{
    // "FFFFFFFF" is above 7FFFFFFF and gives 0; minus one reads from "-1".
    bool ok = false;
    const int value = cleanHex(std::move(text)).toInt(&ok, 16);
    return ok ? value : 0;
}
