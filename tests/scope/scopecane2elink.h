#pragma once
// The scope window's end-to-end tests on a virtual CAN bus: a working folder with the shipped
// dictionary, the simulated drive on a private virtual CAN port, and the PEAK adapter set as
// the program's link (English). Link vt_sim and the program's libraries.
//
//   ScopeCanE2ELink m_link;                                  // a member of the test
//   QVERIFY2(m_link.start(&error), qPrintable(error));      // initTestCase
//   m_link.stop();                                           // cleanupTestCase
#include "comm/canopenprotocol.h"
#include "comm/commdialog.h"
#include "comm/peakcanthread.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "tests/support/simdrivefixture.h"
#include "tests/support/testworkdir.h"

#include <QFileInfo>
#include <memory>

class ScopeCanE2ELink
{
public:
    bool start(QString *error)
    {
        qRegisterMetaType<QByteArray>();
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
        CANopenProtocol::instance();
        m_sim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
        if (!m_sim->startCan(error))
            return false;
        qputenv("VT_PEAK_PLUGIN", "virtualcan");
        qputenv("VT_PEAK_INTERFACE", m_sim->canInterface().toUtf8());
        const QString ini = QStringLiteral("./sys/sys.ini");
        MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("1"));
        MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QString::number(PeakCAN));
        return true;
    }
    void stop()
    {
        CommDialog::resetInstance();
        PeakCanThread::instance()->closeDevice();
        Global::instance()->stopConnectCheck();
        Global::instance()->m_connectionState = Closed;
        m_sim.reset();
        qunsetenv("VT_PEAK_PLUGIN");
        qunsetenv("VT_PEAK_INTERFACE");
        AppPaths::setProgramDirOverride(QString());
        m_work.reset();
    }
    SimDriveHost *sim() const { return &m_sim->host(); }

private:
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveFixture> m_sim;
};
