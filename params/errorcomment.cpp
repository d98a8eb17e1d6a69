#include "params/errorcomment.h"

#include "core/dataconvert.h"

#include <QStringList>

namespace ErrorComment {

QMap<int, QString> parse(const QString &comment, int bitLength)
{
    // The separators are ASCII in both languages: a full-width colon in a heading line
    // ("错误状态字 1：...") must not make a row.
    const QLatin1Char colon(':');
    const QLatin1Char bracket('(');
    if (bitLength <= 0 || bitLength > 32)
        bitLength = 32;
    QMap<int, QString> rows;
    const QStringList lines = comment.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (const QString &line : lines) {
        if (!line.contains(colon))
            continue;
        const QStringList parts = line.split(colon, Qt::KeepEmptyParts);
        const int bit = DataConvert::firstNumber(parts.at(0));
        if (bit < 0 || bit >= bitLength)
            continue;
        QString description = parts.value(1);
        const int cut = description.indexOf(bracket);
        if (cut >= 0)
            description.truncate(cut);
        rows.insert(bit, description);
    }
    return rows;
}

QString maskBoxText(int bit)
{
    return QStringLiteral("%1").arg(quint32(1) << bit, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace ErrorComment
