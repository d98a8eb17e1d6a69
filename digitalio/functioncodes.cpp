/*
 * Translates between function codes and table names in both directions: decode picks the names a
 * code holds, compose merges ticked codes back into one. tableOf supplies the names and codes for
 * both from Global.
 */
#include "digitalio/functioncodes.h"

#include "core/global.h"

namespace FunctionCodes {

namespace {
constexpr int kPlainMax = 0x4FFF;
constexpr int kGroupDecodeMin = 0x8000;
constexpr int kFunctionBits = 0x0FFF;

// The kind of one code: 0 for a plain code, else its group number (5..15).
int kindOf(int code)
{
    // The mask drops sign extension, so a group code read as a negative int still yields its
    // group: -28671 is 0x9001 and gives 9.
    const int value = code & 0xFFFF;
    return value <= kPlainMax ? 0 : value >> 12;
}
} // namespace

Table tableOf(int kind)
{
    Global *g = Global::instance();
    if (kind == 0)
        return {g->m_digitInList, g->m_digitInHash};
    if (kind == 1)
        return {g->m_digitOutList, g->m_digitOutHash};
    return {};
}

QStringList decode(int code, const Table &table)
{
    QStringList names;
    const int c = code & 0xFFFF;
    if (c == 0)
        return names;
    const bool group = c >= kGroupDecodeMin;
    for (const QString &name : table.names) {
        // A name without a code counts as 0, shares no bit and is never shown.
        const int e = table.codes.value(name, 0);
        const bool shown = group ? ((c >> 12) == ((e >> 12) & 0xF) && (c & e & kFunctionBits) != 0)
                                 : (e <= kPlainMax && (c & e) != 0);
        if (shown)
            names.append(name);
    }
    return names;
}

QString displayText(const QStringList &names)
{
    return names.join(QStringLiteral(" + "));
}

bool compose(const QList<int> &codes, int *result)
{
    if (codes.isEmpty()) {
        *result = 0;
        return true;
    }
    const int kind = kindOf(codes.first());
    int value = codes.first() & 0xFFFF;
    for (int i = 1; i < codes.size(); ++i) {
        const int w = codes.at(i) & 0xFFFF;
        if (kindOf(w) != kind)
            return false;
        // Plain 0x0001 and 0x0004 give 0x0005; group codes 0x9001 and 0x9002 give 0x9003.
        value |= kind == 0 ? w : (w & kFunctionBits);
    }
    *result = value;
    return true;
}

QString codeText(int code)
{
    return QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace FunctionCodes
