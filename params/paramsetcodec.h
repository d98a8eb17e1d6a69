#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The two plain-text files that carry parameter sets between the drive and the disk:
// the object list (".cdo", one key IIIISSLL per line) and the parameter set (".cdi",
// "key,value,result" per line, CR LF after every line). Pure functions: text in, rows
// or a refusal out; rows in, bytes out.
namespace ParamSetCodec {

// Files larger than this are refused before they are read.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// The length of a key IIIISSLL: index, subindex and size in hexadecimal digits.
constexpr int kKeyLength = 8;

// The object of a key: its first six characters read as hexadecimal; 0 when they are
// not a hexadecimal number.
uint odFromKey(const QString &key);

// The text of a file's bytes in the locale's code page, split into lines: LF, CR LF or a
// lone CR ends a line and is not part of it. A final line feed does not start another line.
QStringList splitLines(const QByteArray &bytes);

struct ObjectList
{
    bool ok = true;
    QStringList keys;   // the kept lines, in file order
    int badLine = 0;    // 1-based line number of the refused line (empty lines counted)
    QString badText;    // the refused line
    bool nulByte = false; // refused for a NUL byte in line badLine
};
// Every non-empty line must have exactly 8 characters; the first that has not refuses
// the whole list, and so does a NUL byte anywhere.
ObjectList parseObjectList(const QByteArray &bytes);

struct ParamRow
{
    QString key;
    QString value;
    QString result;
};

struct ParamSet
{
    bool ok = true;
    QList<ParamRow> rows; // one per non-empty line, in file order
    int badLine = 0;      // 1-based line number of the refused line (empty lines counted)
    bool keyRefused = false; // the line was refused for its key's length
    QString badKey;          // that key
    bool nulByte = false;    // refused for a NUL byte in line badLine
};
// Every non-empty line is split at each comma; the first three parts are key, value and
// result, further parts are ignored. A line of fewer than three parts, or whose key is not
// kKeyLength characters long, refuses the file; so does a NUL byte anywhere.
ParamSet parseParameterSet(const QByteArray &bytes);

// The file's bytes: "key,value,result" and CR LF for every row, in the locale's code page.
QByteArray writeParameterSet(const QList<ParamRow> &rows);

// Keys of the rows whose value holds a comma (such a value does not read back as written).
QStringList keysWithCommaValues(const QList<ParamRow> &rows);

// The name a parameter set is saved under: ".cdi" appended unless the suffix (after the
// last dot) is exactly "cdi".
QString cdiFileName(const QString &chosen);

// A line shortened for a message: at most maxChars characters (an ellipsis marks the cut),
// control characters shown as "?".
QString lineForMessage(const QString &line, int maxChars = 40);

} // namespace ParamSetCodec
