#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Function codes of the digital inputs and outputs: a 16-bit value whose bits 12..15 are
// its group. A plain code (0x4FFF or less) is a set of function bits; a group code
// (0x5000 and above) keeps its group in bits 12..15 and a set of that group's functions
// in bits 0..11. Which bit is which function is told by a function table: the names in
// file order and the code of each name. Both rules here are pure.
namespace FunctionCodes {

// One kind's function table (inputs or outputs) as Global holds it.
struct Table
{
    QStringList names;         // file order: the order of decoded names and of chooser rows
    QHash<QString, int> codes; // name -> code
};

// The table of kind 0 (inputs) or 1 (outputs) as Global holds it now; any other kind
// gives an empty table.
Table tableOf(int kind);

// The names of the table that the code holds, in table order. The code is taken as the
// 16-bit value it is on the drive (a signed reading of a group code is negative). From
// 0x8000 an entry shows when it is of the same group and shares one of bits 0..11;
// below, when it is a plain entry (0x4FFF or less) sharing a bit with the code.
QStringList decode(int code, const Table &table);

// The text a row shows: the names joined by " + ".
QString displayText(const QStringList &names);

// Composes the ticked codes (in row order) into one function code. Plain codes are
// OR-ed; codes of one group keep the group and OR their bits 0..11; a plain code with a
// group code, or codes of two groups, clash: false, *result untouched. Nothing ticked
// gives 0. The outcome does not depend on the order of the codes.
bool compose(const QList<int> &codes, int *result);

// The code as the chooser shows it: at least four upper-case hexadecimal digits.
QString codeText(int code);

} // namespace FunctionCodes
