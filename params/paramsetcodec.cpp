/*
 * Turns the bytes of object lists and parameter sets into rows, and rows back into bytes, without
 * touching the disk or the drive. Both parsers look for a NUL byte first, then let splitLines
 * decode the text and check it line by line. A refusal comes back inside the result, with ok
 * false, a 1-based line number and no rows, so a caller has to test ok before using the rows.
 */
#include "params/paramsetcodec.h"

#include "core/textbytes.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <cctype>

namespace ParamSetCodec {

uint odFromKey(const QString &key)
{
    const QString digits = key.left(6);
    if (digits.isEmpty())
        return 0;
    for (const QChar c : digits) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
            return 0; // a sign or "0x" is not a key either
    }
    // "60600008" gives 0x606000; a shorter key is read as it stands, so "6060" gives 0x6060.
    return digits.toUInt(nullptr, 16);
}

QStringList splitLines(const QByteArray &bytes)
{
    const QString text = QTextCodec::codecForLocale()->toUnicode(bytes);
    // CR LF stands first in the pattern: tried after the lone CR, the pair would count as two line
    // ends and shift the line numbers.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    // Empty input gives one empty string, which is dropped below, so an empty file has no lines.
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line
    return lines;
}

ObjectList parseObjectList(const QByteArray &bytes)
{
    ObjectList list;
    if (const int nul = TextBytes::firstNulLine(bytes)) {
        list.ok = false;
        list.badLine = nul;
        list.nulByte = true;
        return list;
    }
    const QStringList lines = splitLines(bytes);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        if (line.size() != kKeyLength) {
            list.ok = false;
            // The keys kept before the bad line go too, so a refused list is never half filled.
            list.keys.clear();
            list.badLine = i + 1;
            list.badText = line;
            return list;
        }
        list.keys.append(line);
    }
    return list;
}

ParamSet parseParameterSet(const QByteArray &bytes)
{
    ParamSet set;
    if (const int nul = TextBytes::firstNulLine(bytes)) {
        set.ok = false;
        set.badLine = nul;
        set.nulByte = true;
        return set;
    }
    const QStringList lines = splitLines(bytes);
    set.rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() < 3 || parts.at(0).size() != kKeyLength) {
            set.ok = false;
            set.rows.clear();
            set.badLine = i + 1;
            // "6060,1,OK" has its three parts, so the key is at fault; "60600008,1" is refused for
            // its missing part and leaves badKey empty.
            set.keyRefused = parts.size() >= 3;
            if (set.keyRefused)
                set.badKey = parts.at(0);
            return set;
        }
        // Taken by value: even a short line let through here reads as empty fields.
        set.rows.append({parts.value(0), parts.value(1), parts.value(2)});
    }
    return set;
}

QByteArray writeParameterSet(const QList<ParamRow> &rows)
{
    QString text;
    for (const ParamRow &row : rows) {
        text += row.key;
        text += QLatin1Char(',');
        text += row.value;
        text += QLatin1Char(',');
        text += row.result;
        text += QLatin1String("\r\n");
    }
    return QTextCodec::codecForLocale()->fromUnicode(text);
}

// Values are written without quotes: value "1,5" with result "OK" becomes "key,1,5,OK", which
// reads back as value "1" and result "5".
QStringList keysWithCommaValues(const QList<ParamRow> &rows)
{
    QStringList keys;
    for (const ParamRow &row : rows) {
        if (row.value.contains(QLatin1Char(',')))
            keys.append(row.key);
    }
    return keys;
}

QString cdiFileName(const QString &chosen)
{
    // The suffix is compared with its case: "set.CDI" becomes "set.CDI.cdi".
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : chosen.mid(dot + 1);
    return suffix == QLatin1String("cdi") ? chosen : chosen + QLatin1String(".cdi");
}

QString lineForMessage(const QString &line, int maxChars)
{
    QString shown = line.size() > maxChars ? line.left(maxChars) + QChar(0x2026) : line;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control || c.isNull())
            c = QLatin1Char('?');
    }
    return shown;
}

} // namespace ParamSetCodec
