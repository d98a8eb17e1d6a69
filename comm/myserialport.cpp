/*
 * Collects the system's serial ports and the extra paths that exist into one list without
 * duplicates. For sorting, each name is split into a prefix and a trailing number, so numbers
 * compare by value and not digit by digit.
 */
#include "comm/myserialport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

struct PortKey
{
    QString prefix;
    qint64 number = -1; // -1: no trailing number
};

PortKey keyOf(const QString &name)
{
    int i = name.size();
    while (i > 0 && name.at(i - 1).isDigit())
        --i;
    PortKey key;
    key.prefix = name.left(i);
    // At most 18 digits are taken, which fit a qint64 whatever they are; a longer run could
    // overflow, and toLongLong would then give 0.
    const QString digits = name.mid(i, 18);
    if (!digits.isEmpty())
        key.number = digits.toLongLong();
    return key;
}

} // namespace

void MySerialPort::sortPortNames(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const PortKey ka = keyOf(a);
        const PortKey kb = keyOf(b);
        const int c = QString::compare(ka.prefix, kb.prefix);
        if (c != 0)
            return c < 0;
        // A name without a number carries -1 and so comes before its numbered relatives: ttyS,
        // ttyS0, ttyS10.
        return ka.number < kb.number;
    });
}

QStringList MySerialPort::availablePortNames()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (!names.contains(info.portName()))
            names.append(info.portName());
    }
    for (const QString &path : extraPortPaths()) {
        if (QFileInfo::exists(path) && !names.contains(path))
            names.append(path);
    }
    sortPortNames(names);
    return names;
}

QStringList MySerialPort::extraPortPaths()
{
    QStringList paths;
    const QString extra = qEnvironmentVariable(kExtraPortsVariable);
    for (const QString &part : extra.split(QRegularExpression(QStringLiteral("[:,]")), Qt::SkipEmptyParts)) {
        const QString path = part.trimmed();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}
