#pragma once
#include <QObject>
#include <QString>

// Small text/number conversions used for object keys, hexadecimal settings and values.
// No state: every operation is static.
class DataConvert : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Upper-case base-16 digits, no padding, no prefix. A negative value gives the
    // sixteen digits of its 64-bit two's complement.
    static QString intToHex(int value);
    static QString uintToHex(uint value);
    // The first run of decimal digits in text as an int; -1 when there is none,
    // 0 when the run does not fit an int. A sign before the digits is not read.
    static int firstNumber(const QString &text);
    // Reads hexadecimal text: a leading "0x" and every blank are dropped first.
    // 0 when the text does not read or lies outside 0..FFFFFFFF.
    static uint hexToUInt(QString text);
    // As hexToUInt, read as a signed 32-bit number (-80000000..7FFFFFFF); 0 otherwise.
    static int hexToInt(QString text);

private:
    static QString cleanHex(QString text);
};
