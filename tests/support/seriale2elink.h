#pragma once
// What an end-to-end test of a window sets up around it: a fresh working folder with the
// shipped dictionary loaded, the simulated drive on a pseudo-terminal, and that terminal
// stored as the program's RS232 link (English, node 1, 115200 baud). Link vt_sim and the
// program's libraries.
//
//   SerialE2ELink m_link;                                    // a member of the test
//   QVERIFY2(m_link.start(&error), qPrintable(error));      // initTestCase
//   m_link.command("set 604100 0x0637");                     // the drive's control channel
//   m_link.sentPayload("2F60600008000000");                  // a request the drive received
//   m_link.stop();                                           // cleanupTestCase
#include "comm/commdialog.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "sim/simdrive.h"
#include "sim/simdrivehost.h"
#include "tests/support/testworkdir.h"

#include <QByteArray>
#include <QList>
#include <memory>

class SerialE2ELink
{
public:
    bool start(QString *error)
    {
        m_work.reset(new TestWorkDir);
        if (!m_work->isValid()) {
            *error = QStringLiteral("no working folder");
            return false;
        }
        AppPaths::setProgramDirOverride(m_work->path());
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        MySubject::instance();
        RS232Protocol::instance();

        m_sim.reset(new SimDriveHost);
        if (!m_sim->start(QStringLiteral("vorin.dat3"), error) || !m_sim->openPty(QString(), error))
            return false;
        qputenv(MySerialPort::kExtraPortsVariable, m_sim->ptyPath().toLocal8Bit());
        const QString ini = QStringLiteral("./sys/sys.ini");
        MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("1"));
        MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QStringLiteral("0"));
        MyIniFile::writeValue(ini, QStringLiteral("/RS232/serial"), m_sim->ptyPath());
        MyIniFile::writeValue(ini, QStringLiteral("/RS232/baudrate"), QStringLiteral("115200"));
        MyIniFile::writeValue(ini, QStringLiteral("/RS232/driverID"), QStringLiteral("1"));
        return true;
    }

    void stop()
    {
        CommDialog::resetInstance();
        RS232Protocol::instance()->close();
        Global::instance()->stopConnectCheck();
        Global::instance()->m_connectionState = Closed;
        m_sim.reset();
        qunsetenv(MySerialPort::kExtraPortsVariable);
        AppPaths::setProgramDirOverride(QString());
        m_work.reset();
    }

    SimDriveHost *sim() const { return m_sim.get(); }
    QString path() const { return m_work ? m_work->path() : QString(); }
    QString command(const QString &line) { return m_sim->command(line); }

    // The 10-byte serial frames the drive received since its log was last cleared.
    QList<QByteArray> serialFrames()
    {
        QList<QByteArray> out;
        m_sim->call([&out](SimDrive &d) {
            for (const SimDrive::LogEntry &e : d.requestLog()) {
                if (e.link == QLatin1String("serial") && e.bytes.size() == 10)
                    out << e.bytes;
            }
        });
        return out;
    }
    // Whether a received frame carried this SDO payload (eight bytes, in hexadecimal).
    bool sentPayload(const QByteArray &hex)
    {
        const QByteArray payload = QByteArray::fromHex(hex);
        for (const QByteArray &frame : serialFrames()) {
            if (frame.mid(1, 8) == payload)
                return true;
        }
        return false;
    }

private:
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveHost> m_sim;
};
