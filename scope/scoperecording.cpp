#include "scope/scoperecording.h"

#include "core/boundedfile.h"
#include "core/textbytes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <QtNumeric>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

namespace ScopeRecording {

namespace {

const QLatin1String kComputer("Computer");

// The range a sample may hold: what a 64-bit integer holds once taken toward zero.
constexpr double kInt64Low = -9223372036854775808.0; // -2^63, exact
constexpr double kInt64High = 9223372036854775808.0; // 2^63, exact, itself outside

// A field of a sample row: bytes of the file.
struct Field
{
    const char *begin = nullptr;
    const char *end = nullptr;

    bool isEmpty() const { return begin == end; }
    QString text() const { return QString::fromUtf8(begin, int(end - begin)); }
};

// The lines of the bytes [begin, end) without their "\n" or "\r\n"; a last empty line is
// dropped. Kept as bytes: the formula-input line may take most of the file.
QVector<Field> splitLines(const char *begin, const char *end)
{
    QVector<Field> lines;
    for (const char *pos = begin;;) {
        const char *lf = static_cast<const char *>(std::memchr(pos, '\n', size_t(end - pos)));
        const char *stop = lf ? lf : end;
        if (stop > pos && stop[-1] == '\r')
            --stop;
        if (lf || pos < end)
            lines.append(Field{pos, stop});
        if (!lf)
            return lines;
        pos = lf + 1;
    }
}

// The bytes of the first six lines (the settings, the formula inputs, the channels), their
// line breaks included: all of them when the file has no more.
int headBytes(const QByteArray &bytes)
{
    // memchr: the formula-input line may fill the file.
    const char *const data = bytes.constData();
    int end = 0;
    for (int line = 0; line < 6; ++line) {
        const void *lf = std::memchr(data + end, '\n', size_t(bytes.size() - end));
        if (!lf)
            return bytes.size();
        end = int(static_cast<const char *>(lf) - data) + 1;
    }
    return end;
}

// The sample rows between begin and end: lines, the last one without its line break too.
int rowsFrom(const char *begin, const char *end)
{
    if (begin == end)
        return 0;
    const qint64 breaks = std::count(begin, end, '\n');
    const qint64 rows = breaks + (end[-1] == '\n' ? 0 : 1);
    return int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
}

// Up to max fields of the line [begin, end) at ","; a field ends at the next ",".
int splitFields(const char *begin, const char *end, Field *fields, int max)
{
    int count = 0;
    const char *start = begin;
    while (count < max) {
        const char *comma = static_cast<const char *>(std::memchr(start, ',', size_t(end - start)));
        if (!comma) {
            fields[count++] = {start, end};
            break;
        }
        fields[count++] = {start, comma};
        start = comma + 1;
    }
    return count;
}

// A sample field: a whole number, as written, read exactly (the largest one the writer
// writes, 2^63 - 1, reads as the double 2^63, which a fraction may not reach); anything else
// (a sign, blanks, a fraction, an exponent) as the number text it is.
bool readSample(const Field &f, double *value)
{
    qint64 whole = 0;
    const std::from_chars_result r = std::from_chars(f.begin, f.end, whole, 10);
    if (r.ec == std::errc() && r.ptr == f.end) {
        *value = double(whole);
        return true;
    }
    const QString text = f.text();
    bool ok = false;
    double v = double(text.toLongLong(&ok, 10));
    if (!ok) {
        v = text.toDouble(&ok);
        ok = ok && std::isfinite(v) && v >= kInt64Low && v < kInt64High;
    }
    *value = v;
    return ok;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number: an optional sign, digits with an optional fraction, or a fraction
// alone ("5", "-1.5", "5.", "+.5").
bool isDecimalNumber(const Field &f)
{
    const char *p = f.begin;
    if (p < f.end && (*p == '+' || *p == '-'))
        ++p;
    const char *whole = p;
    while (p < f.end && isDigit(*p))
        ++p;
    bool digits = p > whole;
    if (p < f.end && *p == '.') {
        const char *fraction = ++p;
        while (p < f.end && isDigit(*p))
            ++p;
        digits = digits || p > fraction;
    }
    return digits && p == f.end;
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "od(value)": a hexadecimal object key of at most six digits and a decimal number.
bool readFormulaItem(const Field &item, FormulaInput *input)
{
    const char *p = item.begin;
    uint od = 0;
    int digits = 0;
    for (; p < item.end && digits <= 6 && hexDigit(*p) >= 0; ++p, ++digits)
        od = od * 16 + uint(hexDigit(*p));
    if (digits == 0 || digits > 6 || p == item.end || *p != '(' || item.end[-1] != ')' || item.end - p < 2)
        return false;
    const Field value{p + 1, item.end - 1};
    if (!isDecimalNumber(value))
        return false;
    input->od = od;
    input->value = QString::fromLatin1(value.begin, int(value.end - value.begin));
    input->hasValue = true;
    return true;
}

// An item of the file as a note quotes it: its start only, an item may be megabytes long.
QString quoted(const Field &item)
{
    constexpr qint64 kQuoted = 40;
    if (item.end - item.begin <= kQuoted)
        return item.text();
    return QString::fromUtf8(item.begin, int(kQuoted)) + QStringLiteral("...");
}

// Line 2 of a ".scope3" file: one item per formula input, "od(value)", or "0" for an input
// without a value (taken as no input, as an empty item is). Only an object key with a plain
// decimal number is taken, since the values end up in the unit formulas' script text. Items
// past maxInputs are not read. What is left out is told in one note, however much it is.
void readFormulaLine(const Field &line, int maxInputs, Record *rec, QStringList *notes)
{
    int items = 0;
    int skipped = 0;
    int firstSkipped = 0;
    Field first;
    qint64 unread = 0;
    for (const char *pos = line.begin;;) {
        if (items == maxInputs) {
            if (pos < line.end)
                unread = 1 + std::count(pos, line.end, ',');
            break;
        }
        const char *comma = static_cast<const char *>(std::memchr(pos, ',', size_t(line.end - pos)));
        const Field item{pos, comma ? comma : line.end};
        ++items;
        FormulaInput input;
        if (readFormulaItem(item, &input)) {
            rec->formula.append(input);
        } else if (!item.isEmpty() && !(item.end - item.begin == 1 && *item.begin == '0') && skipped++ == 0) {
            first = item;
            firstSkipped = items;
        }
        if (!comma)
            break;
        pos = comma + 1;
    }
    QStringList told;
    if (skipped > 0)
        told << QStringLiteral("%1 skipped, not an object with a number (the first, item %2: \"%3\")")
                    .arg(skipped)
                    .arg(firstSkipped)
                    .arg(quoted(first));
    if (unread > 0)
        told << QStringLiteral("%1 items past the first %2 not read (no more inputs than the dictionary names objects)")
                    .arg(unread)
                    .arg(maxInputs);
    if (!told.isEmpty())
        *notes << QStringLiteral("formula inputs: ") + told.join(QStringLiteral("; "));
}

// Line 2 of a ".scope" file: the values of the five fixed inputs, in their order; further
// fields are not read. A value that is no plain decimal number lists its key without one.
void readLegacyFormulaLine(const Field &line, Record *rec, QStringList *notes)
{
    const QList<uint> ods = legacyFormulaODs();
    Field fields[5];
    const int count = splitFields(line.begin, line.end, fields, ods.size());
    int skipped = 0;
    int firstSkipped = 0;
    for (int i = 0; i < ods.size(); ++i) {
        FormulaInput input;
        input.od = ods.at(i);
        input.hasValue = i < count && isDecimalNumber(fields[i]);
        if (input.hasValue)
            input.value = fields[i].text();
        else if (i < count && skipped++ == 0)
            firstSkipped = i;
        rec->formula.append(input);
    }
    if (skipped > 0)
        *notes << QStringLiteral("formula inputs: %1 skipped, not a number (the first, input %2: \"%3\")")
                      .arg(skipped)
                      .arg(firstSkipped + 1)
                      .arg(quoted(fields[firstSkipped]));
}

// Texts of the file never carry the separator or a line break of their own.
QString field(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char(','), QLatin1Char(' '));
    return out;
}

ParseResult refuse(Fault fault, int line, const QString &detail)
{
    ParseResult r;
    r.fault = fault;
    r.line = line;
    r.detail = detail;
    return r;
}

template<typename Sink>
void writeRows(const std::array<QVector<double>, kChannels> &samples, QChar separator, Sink &&endRow,
               QString *out)
{
    int rows = 0;
    for (const QVector<double> &s : samples)
        rows = std::max(rows, s.size());
    for (int i = 0; i < rows; ++i) {
        for (int ch = 0; ch < kChannels; ++ch) {
            if (ch > 0)
                out->append(separator);
            const QVector<double> &s = samples[ch];
            // A value that is not finite is a gap (a failed read): an empty field.
            if (s.isEmpty())
                out->append(QLatin1Char('0'));
            else if (i < s.size() && std::isfinite(s.at(i)))
                out->append(QString::number(sampleToInteger(s.at(i))));
        }
        endRow(i + 1 == rows);
    }
}

} // namespace

bool Trigger::operator==(const Trigger &o) const
{
    return control == o.control && sampleTime == o.sampleTime && samples == o.samples
           && sourceOn == o.sourceOn && sourceOD == o.sourceOD && levelUnit == o.levelUnit
           && level == o.level && offset == o.offset && maskOn == o.maskOn && mask == o.mask;
}

Kind kindForPath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("scope"), Qt::CaseInsensitive) == 0 ? Kind::Scope
                                                                                                : Kind::Scope3;
}

QList<uint> legacyFormulaODs()
{
    return {0x641003, 0x651003, 0x304007, 0x60F613, 0x60F611};
}

bool Record::hasSamples() const
{
    return std::any_of(samples.begin(), samples.end(), [](const QVector<double> &s) { return !s.isEmpty(); });
}

int Record::rowCount() const
{
    int rows = 0;
    for (const QVector<double> &s : samples)
        rows = std::max(rows, s.size());
    return rows;
}

QString sampleText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Whole numbers (what a drive sends) straight to decimal digits: the general number
    // formatting costs twice as much, and a recording has millions of them.
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, qint64(value)).ptr;
        return QString::fromLatin1(digits, int(end - digits));
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

qint64 sampleToInteger(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value <= kInt64Low)
        return std::numeric_limits<qint64>::min();
    if (value >= kInt64High)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(value); // toward zero
}

ParseResult parse(const QByteArray &bytes, Kind kind, int maxInputs)
{
    if (const int nul = TextBytes::firstNulLine(bytes))
        return refuse(Fault::NulByte, nul, QStringLiteral("a NUL byte"));
    // The six lines before the sample rows.
    const int headEnd = headBytes(bytes);
    const QVector<Field> lines = splitLines(bytes.constData(), bytes.constData() + headEnd);
    if (lines.isEmpty() || (lines.size() == 1 && lines.at(0).isEmpty()))
        return refuse(Fault::Empty, 1, QStringLiteral("empty file"));
    if (lines.size() < 6)
        return refuse(Fault::MissingLines, lines.size() + 1,
                      QStringLiteral("%1 lines, the channels need 6").arg(lines.size()));

    ParseResult r;
    Record &rec = r.record;
    rec.kind = kind;

    // Line 1: the capture's settings.
    const QString settings = lines.at(0).text();
    const QStringList head = settings.split(QLatin1Char(','), Qt::KeepEmptyParts);
    auto at = [&head](int i) { return i < head.size() ? head.at(i) : QString(); };
    if (kind == Kind::Scope) {
        if (head.size() != 2)
            return refuse(Fault::BadHeader, 1, QStringLiteral("%1 fields, expected 2").arg(head.size()));
        rec.trigger.sampleTime = at(0);
        rec.trigger.samples = at(1);
    } else if (settings == kComputer) {
        rec.computer = true;
    } else {
        if (head.size() < 4)
            return refuse(Fault::BadHeader, 1, QStringLiteral("%1 fields, expected 4 or more").arg(head.size()));
        Trigger &t = rec.trigger;
        t.control = at(0);
        t.sampleTime = at(1);
        t.samples = at(2);
        t.sourceOn = at(3) == QLatin1String("1");
        if (t.sourceOn) {
            bool ok = false;
            const uint od = at(4).toUInt(&ok, 16);
            t.sourceOD = ok ? od : 0;
            t.levelUnit = at(5);
            t.level = at(6);
            t.offset = at(7);
            t.maskOn = at(8) == QLatin1String("1");
            if (t.maskOn)
                t.mask = at(9);
        }
    }

    // Line 2: the formula inputs.
    if (kind == Kind::Scope)
        readLegacyFormulaLine(lines.at(1), &rec, &r.notes);
    else
        readFormulaLine(lines.at(1), maxInputs, &rec, &r.notes);

    // Lines 3 to 6: the channels. The object is the last field, the label all before it.
    for (int ch = 0; ch < kChannels; ++ch) {
        const QString line = lines.at(2 + ch).text();
        const int comma = line.lastIndexOf(QLatin1Char(','));
        const QStringRef odText = comma < 0 ? QStringRef() : line.midRef(comma + 1);
        static const QRegularExpression digits(QStringLiteral("^\\d{1,10}$"));
        bool ok = false;
        const qulonglong od = odText.toULongLong(&ok, 10);
        if (comma < 0 || !digits.match(odText).hasMatch() || !ok || od > 0xFFFFFFFFull)
            return refuse(Fault::BadChannelLine, 3 + ch,
                          QStringLiteral("channel %1: no object number in \"%2\"").arg(ch + 1).arg(line));
        rec.channels[ch].label = line.left(comma);
        rec.channels[ch].od = uint(od);
    }

    // The sample rows, read straight from the bytes: a recording holds millions of them.
    // A channel's samples stand in rows one after the other. In ".scope3" an empty field
    // before a later sample is a gap in its row (a read that failed): it reads as NaN, so
    // the samples after it keep their rows; empty fields at the end of the rows end the
    // channel. A missing field, and any empty one of ".scope", ends the channel: a sample
    // after it would stand a row too high.
    const char *const data = bytes.constData();
    const char *const dataEnd = data + bytes.size();
    const int rows = rowsFrom(data + headEnd, dataEnd);
    if (rows > kMaxRows)
        return refuse(Fault::TooManyRows, 6 + kMaxRows + 1,
                      QStringLiteral("%1 sample rows, at most %2 are read").arg(rows).arg(kMaxRows));
    for (auto &s : rec.samples)
        s.reserve(rows);
    int endedAt[kChannels] = {};
    int gaps[kChannels] = {};
    Field fields[kChannels];
    int lineNumber = 6;
    for (const char *pos = data + headEnd; pos < dataEnd;) {
        ++lineNumber;
        const char *lineEnd = static_cast<const char *>(std::memchr(pos, '\n', size_t(dataEnd - pos)));
        const char *next = lineEnd ? lineEnd + 1 : dataEnd;
        if (!lineEnd)
            lineEnd = dataEnd;
        if (lineEnd > pos && lineEnd[-1] == '\r')
            --lineEnd;
        // Fields past the fourth are not read.
        const int count = splitFields(pos, lineEnd, fields, kChannels);
        pos = next;
        for (int ch = 0; ch < kChannels; ++ch) {
            const Field f = ch < count ? fields[ch] : Field();
            if (f.isEmpty()) {
                if (kind == Kind::Scope3 && ch < count && endedAt[ch] == 0)
                    ++gaps[ch];
                else if (endedAt[ch] == 0)
                    endedAt[ch] = lineNumber;
                continue;
            }
            if (endedAt[ch] != 0)
                return refuse(Fault::BadSample, endedAt[ch],
                              QStringLiteral("channel %1: empty field before the sample \"%2\" of line %3")
                                  .arg(ch + 1)
                                  .arg(f.text())
                                  .arg(lineNumber));
            for (; gaps[ch] > 0; --gaps[ch])
                rec.samples[ch].append(qQNaN());
            double v = 0;
            if (!readSample(f, &v))
                return refuse(Fault::BadSample, lineNumber,
                              QStringLiteral("channel %1: \"%2\" is not a sample").arg(ch + 1).arg(f.text()));
            rec.samples[ch].append(v);
        }
    }
    return r;
}

ParseResult parseFile(const QString &path, int maxInputs)
{
    QByteArray bytes;
    switch (BoundedFile::read(path, kMaxFileBytes, &bytes)) {
    case BoundedFile::Result::OpenFailed:
        return refuse(Fault::Unreadable, 0, QStringLiteral("cannot be opened"));
    case BoundedFile::Result::TooLarge:
        return refuse(Fault::TooLarge, 0, QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
    case BoundedFile::Result::Read:
        break;
    }
    return parse(bytes, kindForPath(path), maxInputs);
}

QByteArray toScope3(const Record &record)
{
    QString out;
    out.reserve(64 + record.rowCount() * 4 * 8);

    // Line 1.
    if (record.computer) {
        out += kComputer;
    } else {
        const Trigger &t = record.trigger;
        QStringList head{field(t.control), field(t.sampleTime), field(t.samples),
                         t.sourceOn ? QStringLiteral("1") : QStringLiteral("0")};
        if (t.sourceOn) {
            head << QString::number(t.sourceOD, 16) << field(t.levelUnit) << field(t.level) << field(t.offset)
                 << (t.maskOn ? QStringLiteral("1") : QStringLiteral("0"));
            if (t.maskOn)
                head << field(t.mask);
        }
        out += head.join(QLatin1Char(','));
    }
    out += QLatin1Char('\n');

    // Line 2.
    QStringList items;
    for (const FormulaInput &input : record.formula) {
        if (input.hasValue && !input.value.isEmpty())
            items << QStringLiteral("%1(%2)").arg(QString::number(input.od, 16), field(input.value));
        else
            items << QStringLiteral("0");
    }
    out += items.join(QLatin1Char(','));
    out += QLatin1Char('\n');

    // Lines 3 to 6.
    for (const ChannelLine &c : record.channels) {
        QString label = c.label; // may hold ",": the object is the last field
        label.replace(QLatin1Char('\n'), QLatin1Char(' '));
        label.replace(QLatin1Char('\r'), QLatin1Char(' '));
        out += label;
        out += QLatin1Char(',');
        out += QString::number(c.od);
        out += QLatin1Char('\n');
    }

    writeRows(record.samples, QLatin1Char(','), [&out](bool) { out += QLatin1Char('\n'); }, &out);
    return out.toUtf8();
}

QString toClipboardText(const std::array<QVector<double>, kChannels> &samples)
{
    QString out;
    writeRows(samples, QLatin1Char('\t'), [&out](bool last) {
        if (!last)
            out += QLatin1Char('\n');
    }, &out);
    return out;
}

QString refusalText(Kind kind)
{
    return kind == Kind::Scope
               ? QCoreApplication::translate("ScopeWidget", "The scope file is not compatible. Please check!")
               : QCoreApplication::translate(
                   "ScopeWidget",
                   "The scope3 file is not compatible. Please use version 1.0.4 beta or earlier to open it!");
}

QString boundText(Fault fault)
{
    // Thousands grouped alike in every language.
    const QLocale locale(QLocale::English);
    switch (fault) {
    case Fault::TooLarge:
        return QCoreApplication::translate("ScopeWidget", "The file is larger than %1 MB, the most the scope opens.")
            .arg(kMaxFileBytes / (1024 * 1024));
    case Fault::TooManyRows:
        return QCoreApplication::translate("ScopeWidget",
                                           "The file holds more than %1 sample rows, the most the scope opens.")
            .arg(locale.toString(kMaxRows));
    default:
        return QString();
    }
}

} // namespace ScopeRecording
