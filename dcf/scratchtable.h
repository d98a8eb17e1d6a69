#pragma once
#include "dcf/dcfwriter.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

// The generator's scratch table "my_table" in "my_database.sqlite" of the working folder:
// one row per object read (od, Name, DriverValue, Result). One connection serves a whole
// reading pass or save; it closes with the object.
class ScratchTable
{
public:
    explicit ScratchTable(const QString &path = QStringLiteral("my_database.sqlite"));
    ~ScratchTable();
    ScratchTable(const ScratchTable &) = delete;
    ScratchTable &operator=(const ScratchTable &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QString lastError() const { return m_error; }
    // Drops the table and makes it again, empty.
    bool reset();
    // Stores one row; a second row of the same object is refused (false), the first stays.
    bool store(uint od, const QString &name, const QString &value, const QString &result);
    // Every stored row by object (empty when the table is missing).
    QHash<uint, DcfReading> readAll();

private:
    QString m_connection;
    QSqlDatabase m_db;
    QString m_error;
};
