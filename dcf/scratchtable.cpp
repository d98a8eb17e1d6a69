#include "dcf/scratchtable.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
const QString kCreate =
    QStringLiteral("CREATE TABLE IF NOT EXISTS my_table (od INTEGER PRIMARY KEY,Name TEXT,DriverValue TEXT,Result TEXT)");
}

ScratchTable::ScratchTable(const QString &path)
    : m_connection(QStringLiteral("my_connection_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        qDebug() << "无法打开数据库：" << m_error;
        return;
    }
    // A scratch table: rebuilt by every load and pass, so no journal on disk and no sync.
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    q.exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
}

ScratchTable::~ScratchTable()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool ScratchTable::reset()
{
    if (!m_db.isOpen())
        return false;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS my_table"))) {
        m_error = q.lastError().text();
        qDebug() << "删除表失败：" << m_error;
        return false;
    }
    if (!q.exec(kCreate)) {
        m_error = q.lastError().text();
        qDebug() << "创建表失败：" << m_error;
        return false;
    }
    return true;
}

bool ScratchTable::store(uint od, const QString &name, const QString &value, const QString &result)
{
    if (!m_db.isOpen())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO my_table (od, Name, DriverValue, Result) VALUES (?, ?, ?, ?)"));
    q.addBindValue(od);
    q.addBindValue(name);
    q.addBindValue(value);
    q.addBindValue(result);
    if (!q.exec()) {
        m_error = q.lastError().text();
        qDebug() << "插入数据失败：" << m_error;
        return false;
    }
    return true;
}

QHash<uint, DcfReading> ScratchTable::readAll()
{
    QHash<uint, DcfReading> rows;
    if (!m_db.isOpen())
        return rows;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT od, DriverValue, Result FROM my_table"))) {
        qDebug() << "查询失败：" << q.lastError().text();
        return rows;
    }
    while (q.next())
        rows.insert(q.value(0).toUInt(), DcfReading{q.value(1).toString(), q.value(2).toString()});
    return rows;
}
