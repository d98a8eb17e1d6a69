#pragma once
#include <QObject>
#include <QString>

// Single-key access to the program's INI files. Every call opens the file with its own
// QSettings (INI format), does its one operation and closes it again.
class MyIniFile : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The key's value as text ("/group/key" or "group/key"); empty when the file or the
    // key is missing, or when the value is a list of more than one element.
    static QString readValue(const QString &path, const QString &key);
    // Stores value as a string, creating the file or the key when missing; written
    // when the call returns.
    static void writeValue(const QString &path, const QString &key, const QString &value);
    // Keys directly inside group (subgroups not counted); 0 when the group is missing.
    static int childKeyCount(const QString &path, const QString &group);
    // Line-feed characters in the file plus one; 0 when the file cannot be read.
    static int lineCount(const QString &path);
};
