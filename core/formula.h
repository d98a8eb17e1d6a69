#pragma once
#include <QByteArray>
#include <QObject>
#include <QScriptValue>
#include <QString>

// Conversions between an object's raw value and the texts the user sees and types:
// rendering by data type, fixed-width hexadecimal, and the unit formulas of the
// dictionary (expressions in which N stands for the value and [IIIISSLL] for the value
// of another object).
//
// A unit formula is checked before any script engine sees it: only an expression of the
// grammar stated in formula.cpp (and in README.md) is run; any other text is refused. The
// value and the input objects are put in as numbers only; any other text takes the empty
// place, which the engine answers with its error text.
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
    // evaluation yields the script engine's error text; a refused formula yields
    // refusedText() (refused set).
    static QString evaluate(uint od, const QString &unit, const QString &valueText);
    static QString evaluate(uint od, const QString &unit, const QString &valueText, bool *refused);
    // The text to show for a value in the unit the user chose. A value whose formula was
    // refused is not converted: the value text, marked as such (unconvertedText).
    static QString toDisplay(uint od, const QString &unit, const QString &valueText);
    // The object's last value read, shown in unit; empty when it was never read.
    static QString lastReadDisplay(uint od, const QString &unit);
    // The number the text of toDisplay reads as (hexadecimal for "HEX", decimal otherwise);
    // NaN for a value that was not converted, and for a formula's result that reads as no
    // finite number (an error text, a word, Infinity): no point, where 0 would be drawn.
    static double toDisplayNumber(uint od, const QString &unit, const QString &valueText);
    // A value text shown unconverted, marked so that it does not read as a value in the unit.
    static QString unconvertedText(const QString &valueText);
    // What evaluate gives for a refused formula.
    static QString refusedText();

    // Checks every unit formula of the dictionary just loaded. The formulas refused are
    // told to the user once, in one message (Global::sigFormulaRefused) sent from the event
    // loop, so that a window made after the load hears it too.
    static void checkDictionary();

private:
    // toDisplay's text; *unconverted set (and the value text given) when the formula was refused.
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
        Kind m_kind = PerValue;
        bool m_readHex = false;
        QScriptValue m_function;
    };
};
