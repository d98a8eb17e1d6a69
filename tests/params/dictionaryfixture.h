/*
 * Builds one-table SQLite files from rows given in test code and feeds them to the application's
 * dictionary loader. loadDictionary writes the file first, then points the shared Global at it, so
 * a failed write leaves Global untouched.
 */
#pragma once
// Small dictionaries for the dictionary window, chooser and Modbus list tests: written as
// dat3 files and loaded into Global.
#include "core/global.h"

#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

struct DictRow
{
    QString index, subIndex, dataType, attribute, nameCh, name, commentCh, comment, modbus, formula;
};

// Writes rows into table (default "Sheet1") of a new SQLite file at path.
inline bool writeDictionary(const QString &path, const QList<DictRow> &rows,
                            const QString &table = QStringLiteral("Sheet1"))
{
    // Numbers the connections dictfixture_1, dictfixture_2 and so on, because addDatabase replaces
    // a connection whose name is already in use.
    static int s_count = 0;
    const QString connection = QStringLiteral("dictfixture_%1").arg(++s_count);
    // A table left by an earlier run at this path would make CREATE TABLE fail.
    QFile::remove(path);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("CREATE TABLE \"%1\" (\"Index\" TEXT, SubIndex TEXT, DataType TEXT, "
                                       "Attribute TEXT, Size TEXT, ObjectNameCh TEXT, CommentCh TEXT, "
                                       "ObjectName TEXT, Comment TEXT, Modbus TEXT, Formula TEXT)")
                            .arg(table));
            db.transaction();
            for (const DictRow &r : rows) {
                ok = ok && q.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (?,?,?,?,?,?,?,?,?,?,?)").arg(table));
                // Size is the bit width in hex: a type name with 32 gives 20, one with 16 gives
                // 10, others 08.
                const QString size = r.dataType.contains(QLatin1String("32"))   ? QStringLiteral("20")
                                     : r.dataType.contains(QLatin1String("16")) ? QStringLiteral("10")
                                                                                : QStringLiteral("08");
                // Values bind by position, so this order must follow the CREATE TABLE columns;
                // DictRow differs, with name before commentCh.
                for (const QString &v : {r.index, r.subIndex, r.dataType, r.attribute, size, r.nameCh, r.commentCh,
                                         r.name, r.comment, r.modbus, r.formula})
                    q.addBindValue(v);
                ok = ok && q.exec();
            }
            db.commit();
            db.close();
        }
    }
    // Has to stay outside the block above: Qt wants db and q destroyed before their connection is
    // removed.
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Writes and loads a dictionary; true when Global took it.
inline bool loadDictionary(const QString &path, const QList<DictRow> &rows)
{
    if (!writeDictionary(path, rows))
        return false;
    Global *g = Global::instance();
    g->m_datFilePath = path;
    return g->loadDatabase();
}
