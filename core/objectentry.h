#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

// One row of the object dictionary (table "Sheet1" of a dat3 file).
struct ObjectEntry
{
    QString Index;
    QString SubIndex;
    QString ObjectNameCh;
    QString ObjectName;
    QString DataType;
    quint8 sdoCommand = 0;
    QString defaultUnit;
    QString Attribute;
    QString Size;
    QString CommentCh;
    QString Comment;
    QStringList unitList;
    QString value;
    int valueSession = 0; // the link session value was read in (see Global::beginLinkSession)
    QStringList formulaList;
    QStringList formulaKeys;
    QHash<QString, QString> unitFormulas;
    QString Modbus;
};
