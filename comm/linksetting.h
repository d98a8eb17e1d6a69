#pragma once
#include "core/myinifile.h"

#include <QString>

// A setting of a CAN adapter link: the environment variable when it is set, otherwise the
// key of "./sys/sys.ini", otherwise the fallback.
inline QString linkSetting(const char *variable, const QString &key, const QString &fallback = QString())
{
    const QString env = qEnvironmentVariable(variable);
    if (!env.isEmpty())
        return env;
    const QString value = MyIniFile::readValue(QStringLiteral("./sys/sys.ini"), key).trimmed();
    return value.isEmpty() ? fallback : value;
}
