#pragma once
#include "dcf/dcfobjects.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QVector>
#include <QString>

// One group of an INI file: its name and its keys in the order they are written.
struct IniGroup
{
    QString name;
    QVector<QPair<QString, QString>> keys;

    // A key without a value is left out: readers take an empty number for an error, a
    // missing key for "no value". Every value is kept on one line (DcfWriter::oneLine):
    // a line break in a text from the dictionary or the drive would start a group of its own.
    IniGroup &add(const QString &key, const QString &value);
};

// What the generator knows of the drive: the header values from its replies and the
// value and result of every object read.
struct DcfHeader
{
    QString deviceName, hardwareVersion, softwareVersion, productCode, revisionNumber, baudrate, nodeID;
};
struct DcfReading
{
    QString value;
    QString result; // "TRUE" or "FALSE"
};

// The DCF files of the generator and the converter, and the one writer of both: groups
// and keys in the given order, UTF-8 without BOM, CR LF, "key=value" unquoted, a blank
// line between groups, written through QSaveFile.
class DcfWriter
{
    Q_DECLARE_TR_FUNCTIONS(DCF_ConverterWidget)

public:
    static QByteArray toText(const QList<IniGroup> &groups);
    // False, with the reason, when the file could not be written whole; an older file of
    // that name then stays as it was.
    static bool write(const QString &path, const QList<IniGroup> &groups, QString *error);
    // A name or value on one line: control characters become a blank.
    static QString oneLine(const QString &text);

    // The CiA 301 code of the object's data type ("Unsigned8" gives "0x0005"); empty for a
    // type without a code (such an object is left out of the file: readers refuse an entry
    // without a valid DataType).
    static QString dataTypeCode(uint od);

    static QList<IniGroup> generatorFile(const DcfObjectSet &set, const DcfHeader &header,
                                         const QHash<uint, DcfReading> &readings, const QString &fileName,
                                         const QDateTime &now);
    static QList<IniGroup> converterFile(const DcfObjectSet &set, const QString &cdoPath, const QString &fileName,
                                         const QDateTime &now);

    // The clock of both files (test seam: an invalid time restores the real clock).
    static QDateTime now();
    static void setNowOverride(const QDateTime &time);
};
