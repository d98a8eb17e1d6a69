#pragma once
// Base of the end-to-end tests of the reading against the simulated drive on both links:
// the drive on a pseudo-terminal and on a private virtual CAN bus, the engines wired as
// the connection dialog wires them, and a spy on every value relayed to the windows.
#include "comm/canopenprotocol.h"
#include "comm/canthread.h"
#include "comm/commdialoglink.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "tests/comm/commtestutil.h"
#include "tests/support/settle.h"
#include "tests/support/simdrivefixture.h"
#include "tests/support/testworkdir.h"

#include <QtTest>
#include <memory>

class SimLinkTest : public QObject
{
protected:
    // initTestCase: dictionary, engines, the drive on both links. Pacing: a wide slot, so a
    // reply repeated at once always arrives while the next request waits for its slot.
    bool setUpLinks()
    {
        qRegisterMetaType<QByteArray>();
        m_work.reset(new TestWorkDir);
        if (!m_work->isValid())
            return false;
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        MySubject::instance();
        RS232Protocol::instance();
        CANopenProtocol::instance();
        CommLink::connectReceivePaths();
        ProtocolEngine::setPacingOverride(40, 40);
        m_sim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
        QString error;
        if (!m_sim->startSerial(&error) || !m_sim->startCan(&error)) {
            qWarning() << error;
            return false;
        }
        const QString iface = m_sim->canInterface();
        qputenv("VT_CONTROLCAN_PLUGIN", "virtualcan");
        qputenv("VT_CONTROLCAN_INTERFACE", (iface.left(iface.size() - 1) + QStringLiteral("%1")).toUtf8());
        return true;
    }
    // init: no faults left on the drive, a fresh spy.
    bool resetDrive()
    {
        Global::instance()->m_driverID = 1;
        ProtocolEngine::setUploadLimitOverride(-1, -1);
        m_relayed.reset(new QSignalSpy(MySubject::instance(), &MySubject::updateData));
        return command(QStringLiteral("clear"));
    }
    // cleanup: the request chain ends (an upload running goes on to its end), so the drive
    // hears nothing more of this test before the next one sets its faults; the link closes.
    void closeLinks()
    {
        Global *g = Global::instance();
        g->stopConnectCheck();
        resetPollState({}, {});
        settledCount([this] { return m_sim->host().requestLog().size(); });
        g->m_connectionState = Closed;
        RS232Protocol::instance()->close();
        CANThread::instance()->closeCAN();
        CANopenProtocol::instance()->resetBuffers();
        m_sim->host().command(QStringLiteral("clear"));
        ProtocolEngine::setUploadLimitOverride(-1, -1);
        ProtocolEngine::setPacingOverride(40, 40);
        m_relayed.reset();
    }
    void tearDownLinks()
    {
        ProtocolEngine::setPacingOverride(-1, -1);
        m_sim.reset();
        m_work.reset();
    }
    // Opens link and sets the state Opened, a new link session as the connection dialog
    // begins it; nothing is read yet.
    bool openLink(int link)
    {
        if (!openDevice(link))
            return false;
        m_link = link;
        Global *g = Global::instance();
        g->m_connectionType = link;
        g->m_connectionState = Opened;
        g->beginLinkSession();
        return true;
    }
    // Opens the port or adapter of link, nothing else.
    bool openDevice(int link)
    {
        if (link == RS232) {
            QString error;
            if (!RS232Protocol::instance()->open(m_sim->serialPath(), 115200, &error)) {
                qWarning() << error;
                return false;
            }
        } else {
            CANThread *a = CANThread::instance();
            a->m_devType = 4;
            a->m_devIndex = 0;
            a->m_baudRate = 500;
            a->m_channel = 0;
            if (!a->openCAN())
                return false;
        }
        return true;
    }
    bool command(const QString &c) { return m_sim->host().command(c).startsWith(QLatin1String("ok")); }
    ProtocolEngine *engine() const
    {
        if (m_link == RS232)
            return RS232Protocol::instance();
        return CANopenProtocol::instance();
    }
    QList<QPair<QString, bool>> relayed(uint od) const { return relayedFor(*m_relayed, od); }
    int count(uint od, bool ok) const
    {
        int n = 0;
        for (const auto &r : relayed(od))
            n += r.second == ok;
        return n;
    }
    // Every text relayed for od is good or a failed read; the text stored is good or marker
    // (nothing taken yet).
    void verifyText(uint od, const QString &good, const QString &marker)
    {
        const QString all = relayedText(od);
        for (const auto &r : relayed(od)) {
            if (r.second)
                QVERIFY2(r.first == good, qPrintable(all));
        }
        const QString stored = Global::instance()->getODValue(od);
        QVERIFY2(stored == good || stored == marker, qPrintable(stored));
    }
    // Requests of the drive's log on the link of the test.
    QList<SimDrive::LogEntry> requests() const
    {
        const QString link = m_link == RS232 ? QStringLiteral("serial") : QStringLiteral("can");
        QList<SimDrive::LogEntry> out;
        for (const SimDrive::LogEntry &e : m_sim->host().requestLog()) {
            if (e.link == link)
                out << e;
        }
        return out;
    }
    // What the windows got for od, one entry per reply, failed reads marked.
    QString relayedText(uint od) const
    {
        QStringList texts;
        for (const auto &r : relayed(od))
            texts << (r.first + (r.second ? QString() : QStringLiteral(" (failed)")));
        return texts.join(QStringLiteral(" | "));
    }

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveFixture> m_sim;
    std::unique_ptr<QSignalSpy> m_relayed;
    int m_link = RS232;
};
