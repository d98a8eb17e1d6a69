#pragma once
#include <QByteArray>
#include <QObject>
#include <QScriptValue>
#include <QString>

// Conversions between an object's raw value and the texts the user sees and types:
// rendering by data type, fixed-width hexadecimal, and the unit formulas of the
// dictionary (ECMAScript expressions in which N stands for the value and [IIIISSLL]
// for the value of another object).
class Formula : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Decimal text of a raw value by the object's data type; for a "Visible String"
    // object the bytes of ba up to the first zero byte. Empty for an unknown type.
    static QString valueToString(uint od, uint data, const QByteArray &ba);
    // Upper-case hexadecimal text of a decimal value text, fixed width by data type;
    // "ERROR" for strings and unknown objects.
    static QString stringToValue(uint od, const QString &text);
    // The value text in a format word ("DEC", "HEX", "Hex", "ASCII", "String") or
    // converted by the expression stored under a formula key or unit. A failed
    // evaluation yields the script engine's error text.
    // A formula is stopped when one run passes the time limit, when its runs together take
    // more than its budget, when the process grows too much while it runs, or when it uses
    // what no unit formula needs (a guarded built-in refuses, or its text nests too deep). It
    // is stopped once, reported once (on the debug stream and by Global::sigFormulaStopped)
    // and fails at once from then on (aborted set).
    static QString evaluate(uint od, const QString &unit, const QString &valueText);
    static QString evaluate(uint od, const QString &unit, const QString &valueText, bool *aborted);
    // The text to show for a value in the unit the user chose. A value whose formula was
    // stopped is not converted: the value text, marked as such (unconvertedText).
    static QString toDisplay(uint od, const QString &unit, const QString &valueText);
    // The object's last value read, shown in unit; empty when it was never read.
    static QString lastReadDisplay(uint od, const QString &unit);
    // The number the text of toDisplay reads as (hexadecimal for "HEX", decimal otherwise);
    // NaN for a value that was not converted.
    static double toDisplayNumber(uint od, const QString &unit, const QString &valueText);
    // A value text shown unconverted, marked so that it does not read as a value in the unit.
    static QString unconvertedText(const QString &valueText);

    // Evaluates an ECMAScript expression as a fresh script engine would and returns the
    // result converted to text (the error text when it fails). A program that runs past
    // the time limit is stopped and fails (aborted set).
    static QString evaluateScript(const QString &program);
    static QString evaluateScript(const QString &program, bool *aborted);

private:
    // toDisplay's text; *unconverted set (and the value text given) when the formula was stopped.
    static QString displayText(uint od, const QString &unit, const QString &valueText, bool *unconverted);

public:

    // Turns many value texts of one object into one unit's numbers: toDisplayNumber(od, unit,
    // value), with the unit formula compiled once and the input objects' values taken at
    // construction (NaN for a value not converted). For converting whole recordings; one
    // thread only (the one that built it).
    class DisplayConverter
    {
    public:
        DisplayConverter(uint od, const QString &unit);
        double operator()(const QString &valueText) const;

    private:
        enum Kind { Decimal, Hexadecimal, Compiled, PerValue };
        uint m_od;
        QString m_unit;
        QString m_key;        // the formula key toDisplay evaluates under
        QString m_expression; // the compiled formula's text
        Kind m_kind = PerValue;
        bool m_readHex = false;
        QScriptValue m_function;
    };
};
