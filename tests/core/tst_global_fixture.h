#pragma once
// A tiny dictionary for the core tests: written as a dat3 file into the current
// (temporary) folder and loaded into Global.
#include "core/global.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

struct TestObject
{
    QString index;
    QString subIndex;
    QString dataType;
    QString attribute;
    QString formula;
};

// Objects with every data type and the formula paths the tests need.
inline QList<TestObject> testObjects()
{
    return {
        {"2000", "00", "Unsigned8", "RW", ""},
        {"2001", "00", "Unsigned16", "RW", "[HEX]"},
        {"2002", "00", "Unsigned32", "RW", "[HEX]\n[ASCII]"},
        {"2003", "00", "Integer8", "RW", ""},
        {"2004", "00", "Integer16", "RW", ""},
        {"2005", "00", "Integer32", "RW", ""},
        {"2006", "00", "Visible String", "RO", "[String]"},
        // rpm pair: shown as N/10, written as N*10
        {"2007", "00", "Integer32", "RW", "[DEC rpm]N/10\n[rpm DEC]N*10"},
        // a display formula with an input object (2009 00, 16 bits)
        {"2008", "00", "Unsigned16", "RW", "[DEC mA]N*[20090010]\n[mA DEC]N/[20090010]"},
        {"2009", "00", "Integer16", "RO", ""},
        // a unit whose write expression stands under the unit alone
        {"200A", "00", "Unsigned32", "RW", "[DEC half]N/2\n[half]N*2"},
        // value substituted next to a minus sign; square root written bare (NaN below 0)
        {"200B", "00", "Integer32", "RW", "[DEC neg]10-N\n[DEC root]sqrt(N)\n[DEC bad]Math.sqrt(N)\n[sq DEC]sqrt(N)"},
    };
}

inline bool writeTestDictionary(const QString &path, const QList<TestObject> &objects)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_fixture"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral(
                "CREATE TABLE Sheet1 (\"Index\" TEXT, SubIndex TEXT, DataType TEXT, Attribute TEXT, Size TEXT,"
                " ObjectNameCh TEXT, CommentCh TEXT, ObjectName TEXT, Comment TEXT, Modbus TEXT, Formula TEXT)"));
            // One transaction: one write to the disk, not one for each object.
            ok = ok && db.transaction();
            for (const TestObject &o : objects) {
                q.prepare(QStringLiteral("INSERT INTO Sheet1 VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
                const QString name = QStringLiteral("Object_%1%2").arg(o.index, o.subIndex);
                for (const QString &v : {o.index, o.subIndex, o.dataType, o.attribute, QStringLiteral("10"), name,
                                         QString(), name, QString(), QStringLiteral("N"), o.formula})
                    q.addBindValue(v);
                ok = ok && q.exec();
            }
            ok = db.commit() && ok;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_fixture"));
    return ok;
}

// Writes the test dictionary into the current folder and loads it; true when loaded.
inline bool loadTestDictionary(const QList<TestObject> &objects = testObjects())
{
    const QString path = QDir::current().filePath(QStringLiteral("tst_core.dat3"));
    QFile::remove(path);
    if (!writeTestDictionary(path, objects))
        return false;
    Global *g = Global::instance();
    g->m_datFilePath = path;
    g->loadDatabase();
    return g->hasOD(0x200000);
}
