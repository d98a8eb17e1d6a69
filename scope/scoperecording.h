#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <limits>

// Scope recordings as text: the ".scope3" files the scope window saves and opens, and the
// older ".scope" files it still opens. Pure functions over a plain record; the window maps
// its widgets to and from the record.
//
// ".scope3", fields separated by "," without quoting, every line ending in "\n":
//   line 1   "Computer", or the drive recorder's fields: control word, sample time,
//            samples, source on ("0" ends the line, "1" goes on), source object (hex),
//            level unit, level, offset, mask on ("1" adds the mask)
//   line 2   the unit formulas' inputs, "od(value)" with od in hex; "0" for a missing value
//   lines 3-6  channel 1..4: label (English object name, "NULL" when off) "," od in decimal
//   then     one row per sample index: four fields, "0" for an empty channel, the sample
//            taken toward zero to a 64-bit integer, empty for a gap (a sample that is not
//            finite: a read that failed) and once a channel has run out
// ".scope": line 1 sample time "," samples; line 2 the values of five fixed formula inputs;
// the rest as above.
namespace ScopeRecording {

constexpr int kChannels = 4;

// The largest recording the scope window opens: at most kMaxRows sample rows in a file of
// at most kMaxFileBytes. A larger file is refused before it is read, one with more rows
// before its samples are read. A window holding this many rows stays responsive: it keeps
// each sample once as a number and once as a point of the plot.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxRows = 4000000;

enum class Kind { Scope3, Scope };

// ".scope" by the file's suffix (any case), ".scope3" otherwise.
Kind kindForPath(const QString &path);

// The five formula inputs whose values line 2 of a ".scope" file holds, in that order.
QList<uint> legacyFormulaODs();

// The drive recorder's settings of line 1.
struct Trigger
{
    QString control;    // trigger control word, decimal
    QString sampleTime;
    QString samples;
    bool sourceOn = false;
    uint sourceOD = 0;
    QString levelUnit;
    QString level;
    QString offset;
    bool maskOn = false;
    QString mask;

    bool operator==(const Trigger &o) const;
};

// One input of the unit formulas: its object and the value text the file holds for it
// (hasValue false: the key is listed, no value is stored).
struct FormulaInput
{
    uint od = 0;
    QString value;
    bool hasValue = true;

    bool operator==(const FormulaInput &o) const
    {
        return od == o.od && value == o.value && hasValue == o.hasValue;
    }
};

struct ChannelLine
{
    QString label = QStringLiteral("NULL");
    uint od = 0;

    bool isOn() const { return label != QLatin1String("NULL"); }
    bool operator==(const ChannelLine &o) const { return label == o.label && od == o.od; }
};

struct Record
{
    Kind kind = Kind::Scope3;
    bool computer = false; // sampled by the PC: line 1 is "Computer", no trigger
    Trigger trigger;       // ".scope": only sampleTime and samples
    QList<FormulaInput> formula;
    std::array<ChannelLine, kChannels> channels;
    std::array<QVector<double>, kChannels> samples;

    bool hasSamples() const;
    int rowCount() const;
};

// Why a file was refused; Ok when it was taken.
enum class Fault { Ok, Empty, BadHeader, MissingLines, BadChannelLine, BadSample, Unreadable, TooLarge, NulByte, TooManyRows };

struct ParseResult
{
    Fault fault = Fault::Ok;
    int line = 0;      // 1-based line of the fault
    QString detail;    // for the debug stream
    QStringList notes; // what was left out on the way (formula inputs), for the debug stream
    Record record;

    bool ok() const { return fault == Fault::Ok; }
};

// No bound on the formula inputs of a file.
constexpr int kAnyInputs = std::numeric_limits<int>::max();

// The whole file checked and read; nothing is half-taken: on a fault the record is empty.
// Lines may end in "\n" or "\r\n"; a last empty line is ignored. A NUL byte refuses the
// file (NulByte, with its line), more than kMaxRows sample rows too (TooManyRows, with the
// line of the first row past the bound).
// Of the formula-input line of a ".scope3" file the first maxInputs items are read (the
// scope window gives the number of objects its dictionary names); the items past them are
// not. The items left out, skipped or not read, are told in one note.
ParseResult parse(const QByteArray &bytes, Kind kind, int maxInputs = kAnyInputs);

// The file at path read whole and parsed as its suffix names it. One that cannot be opened
// (Unreadable) or is larger than kMaxFileBytes (TooLarge) is refused before it is read.
ParseResult parseFile(const QString &path, int maxInputs = kAnyInputs);

// The ".scope3" text of a record (kind is ignored: recordings are only written as ".scope3").
QByteArray toScope3(const Record &record);

// The sample rows as the clipboard takes them: the file's rows with TAB between fields and
// "\n" between rows, none after the last.
QString toClipboardText(const std::array<QVector<double>, kChannels> &samples);

// A sample as the drive's reply text holds it: a whole number as its decimal digits, any
// other finite value in its shortest form, a gap (not finite) as the empty text.
QString sampleText(double value);

// The value of a sample field as written: taken toward zero to a 64-bit integer (a value
// that is not finite gives 0, one beyond the range the nearest end).
qint64 sampleToInteger(double value);

// What the user is told when a file of this kind is refused (translated, context
// "ScopeWidget").
QString refusalText(Kind kind);

// What follows refusalText for a file refused by its size (TooLarge) or its rows
// (TooManyRows): the bound it passed; empty for the other faults.
QString boundText(Fault fault);

} // namespace ScopeRecording
