#pragma once
// An in-process simulated drive for end-to-end tests (link vt_sim).
//
//   SimDriveFixture sim;                         // dictionary: ./vorin.dat3 if present, else a tiny one
//   QVERIFY2(sim.startSerial(&error), qPrintable(error));
//   port.setPortName(sim.serialPath());          // a pseudo-terminal
//   sim.host().command("drop 1");                // control channel, see SimDrive::helpText()
//
//   QVERIFY2(sim.startCan(&error), qPrintable(error));   // from the main thread
//   createDevice("virtualcan", sim.canInterface());      // a private loopback port
#include "sim/simdrivehost.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QVector>

class SimDriveFixture
{
public:
    struct Row
    {
        const char *index, *subIndex, *dataType, *attribute, *size;
    };

    // A small dictionary: numbers of each width and sign, a text object, read-only,
    // writable, write-only ("WO") objects and the scope and download objects.
    static QVector<Row> tinyRows()
    {
        return {
            {"1008", "00", "Visible String", "RO", "08"},
            {"100A", "00", "Visible String", "RO", "08"},
            {"1F51", "01", "Unsigned8", "RW", "08"},
            {"1F56", "01", "Unsigned32", "RO", "20"},
            {"2300", "01", "Unsigned32", "RW", "20"},
            {"2300", "02", "Unsigned32", "RW", "20"},
            {"2300", "07", "Unsigned8", "RW", "08"},
            {"2300", "0A", "Unsigned16", "RW", "10"},
            {"2300", "10", "Visible String", "RO", "08"},
            {"2FFF", "00", "Unsigned16", "RW", "10"},
            {"3000", "01", "Unsigned32", "WO", "20"},
            {"6040", "00", "Unsigned16", "RWM", "10"},
            {"6041", "00", "Unsigned16", "ROM", "10"},
            {"6060", "00", "Integer8", "RWM", "08"},
            {"6063", "00", "Integer32", "ROM", "20"},
            {"607A", "00", "Integer32", "RWM", "20"},
        };
    }

    // Writes a dat3 file (table "Sheet1", every column TEXT).
    static bool writeDat3(const QString &path, const QVector<Row> &rows, QString *error = nullptr)
    {
        const QString name = QStringLiteral("simfixture-") + QUuid::createUuid().toString();
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ok = db.open();
            QSqlQuery q(db);
            ok = ok && q.exec(QStringLiteral(
                          "CREATE TABLE \"Sheet1\" (\"Index\" TEXT, \"SubIndex\" TEXT, \"DataType\" TEXT, "
                          "\"Attribute\" TEXT, \"Size\" TEXT, \"ObjectNameCh\" TEXT, \"CommentCh\" TEXT, "
                          "\"ObjectName\" TEXT, \"Comment\" TEXT, \"Modbus\" TEXT, \"Formula\" TEXT)"));
            for (const Row &r : rows) {
                if (!ok)
                    break;
                q.prepare(QStringLiteral("INSERT INTO Sheet1 VALUES (?, ?, ?, ?, ?, ?, '', ?, '', 'N', '')"));
                const QString n = QStringLiteral("obj_%1%2").arg(QLatin1String(r.index), QLatin1String(r.subIndex));
                for (const char *v : {r.index, r.subIndex, r.dataType, r.attribute, r.size})
                    q.addBindValue(QString::fromLatin1(v));
                q.addBindValue(n);
                q.addBindValue(n);
                ok = q.exec();
            }
            if (!ok && error)
                *error = q.lastError().text() + db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    // A TCP port nobody listens on right now (for a private virtual CAN bus).
    static quint16 freeTcpPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    explicit SimDriveFixture(const QString &dat3Path = QString()) : m_dat3(dat3Path)
    {
        if (m_dat3.isEmpty() && QFileInfo::exists(QStringLiteral("vorin.dat3")))
            m_dat3 = QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath();
        if (m_dat3.isEmpty()) {
            m_dat3 = m_dir.filePath(QStringLiteral("tiny.dat3"));
            writeDat3(m_dat3, tinyRows());
        }
    }

    bool start(QString *error) { return m_host.isRunning() || m_host.start(m_dat3, error); }

    // Starts the drive (if needed) and opens a pseudo-terminal.
    bool startSerial(QString *error) { return start(error) && m_host.openPty(QString(), error); }
    QString serialPath() { return m_host.ptyPath(); }

    // Starts the drive (if needed) on a virtual CAN bus with a private port, one port per
    // test process (the plugin serves one bus per process). Call from the main thread.
    bool startCan(QString *error)
    {
        if (!start(error))
            return false;
        static const quint16 port = freeTcpPort();
        m_canInterface = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);
        return m_host.openCan(QStringLiteral("virtualcan"), m_canInterface, error);
    }
    QString canInterface() const { return m_canInterface; }

    SimDriveHost &host() { return m_host; }
    QString dat3Path() const { return m_dat3; }

private:
    QTemporaryDir m_dir;
    QString m_dat3;
    QString m_canInterface;
    SimDriveHost m_host;
};
