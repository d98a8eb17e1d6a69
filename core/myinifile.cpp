/*
 * Reads, writes and counts INI entries through short-lived QSettings objects; the line count alone
 * reads the file as plain text.
 */
#include "core/myinifile.h"

#include <QFile>
#include <QSettings>
#include <QTextStream>

QString MyIniFile::readValue(const QString &path, const QString &key)
{
    const QSettings settings(path, QSettings::IniFormat);
    return settings.value(key, QVariant()).toString();
}

void MyIniFile::writeValue(const QString &path, const QString &key, const QString &value)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
    // Writes the change out now rather than when settings is destroyed.
    settings.sync();
}

int MyIniFile::childKeyCount(const QString &path, const QString &group)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(group);
    return settings.childKeys().size();
}

int MyIniFile::lineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QTextStream stream(&file);
    // Counts separators, so "a\nb" gives 2, "a\nb\n" gives 3 and an empty file 1.
    return stream.readAll().count(QLatin1Char('\n')) + 1;
}
